// The plug-in's own loader reads back what the encoder writes, wrapped in the
// smallest GIF around it, to exactly the pixels given.
#include <gtest/gtest.h>

#include "tests/encode/test_pages.h"
#include "tests/support/fake_host.h"

namespace {

// An encoded page goes into MemoryFiles as a GIF, HostFile describes it, and PageLoad runs the
// loader and collects the delivered rows. They are compared one at a time, so a failure names the
// first row that differs.
void ExpectLoaderReads(const TestImage& image, int minCodeSize, bool interlaced) {
    EncoderHost host(image, minCodeSize);
    host.interlaced = interlaced;
    ASSERT_EQ(host.run(), FLT_OK);

    MemoryFiles files;
    files.put("page.gif", MinimalGif(image, minCodeSize, interlaced, host.output));
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    HostBitmap bitmap(image.width, image.height, 8);
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    // The loop indexes load.rows by y, so a missing row has to stop the check here.
    ASSERT_EQ(load.rows.size(), static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        const DeliveredRow& row = load.rows[y];
        // Interlaced pages must also arrive top first: height 5 is stored as 0, 4, 2, 1, 3 but
        // delivered as 0 to 4.
        ASSERT_EQ(row.rowNumber, y);
        // A row may be longer than the page is wide; a shorter one would let std::equal read past
        // its end.
        ASSERT_GE(row.bytes.size(), static_cast<size_t>(image.width));
        const uint8_t* expected = image.pixels.data() + static_cast<size_t>(y) * image.width;
        ASSERT_TRUE(std::equal(row.bytes.begin(), row.bytes.begin() + image.width, expected)) << "row " << y;
    }
}

TEST(LzwEncoderOwnDecoder, ReadsEveryMinimumCodeSize) {
    for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
        for (const TestPage& page : PagesForCodeSize(minCodeSize)) {
            SCOPED_TRACE(testing::Message() << "min code size " << minCodeSize << ", " << page.name);
            ExpectLoaderReads(page.image, minCodeSize, page.interlaced);
        }
    }
}

TEST(LzwEncoderOwnDecoder, ReadsLargePages) {
    for (const LargePage& page : LargePages()) {
        SCOPED_TRACE(page.name);
        ExpectLoaderReads(page.image, page.minCodeSize, page.interlaced);
    }
}

}  // namespace
