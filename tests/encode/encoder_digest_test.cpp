/*
 * Encodes each large page in full and compares the output's length and Fnv1a digest with the
 * recorded values, printing the digest in hex on a mismatch.
 */
#include <gtest/gtest.h>

#include "tests/encode/test_pages.h"

namespace {

TEST(LzwEncoderDigest, LargePagesKeepTheirBytes) {
    for (const LargePage& page : LargePages()) {
        SCOPED_TRACE(page.name);
        EncoderHost host(page.image, page.minCodeSize);
        host.interlaced = page.interlaced;
        ASSERT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.output.size(), page.size);
        uint32_t digest = Fnv1a(host.output);
        EXPECT_EQ(digest, page.digest) << std::hex << "0x" << digest;
    }
}

}  // namespace
