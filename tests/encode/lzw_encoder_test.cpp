#include <gtest/gtest.h>

#include "encode/lzw_encoder.h"
#include "tests/encode/encoder_host.h"

namespace {

// The lengths of the sub-blocks in the encoder's output; -1 when the last one
// runs past the end.
std::vector<int> SubBlockLengths(const Bytes& output) {
    std::vector<int> lengths;
    size_t at = 0;
    while (at < output.size()) {
        int length = output[at];
        if (at + 1 + length > output.size()) return {-1};
        lengths.push_back(length);
        at += 1 + length;
    }
    return lengths;
}

Bytes Expected(int minCodeSize, const Bytes& storedPixels) {
    return Packets(PackCodes(ReferenceCodes(minCodeSize, storedPixels)));
}

// The output written before the row at pixel count stop was fetched: the
// packets that were full by then.
Bytes FlushedBefore(int minCodeSize, const Bytes& storedPixels, int64_t stop) {
    Bytes data = PackCodes(ReferenceCodes(minCodeSize, storedPixels, stop));
    // PackCodes pads a partial last byte; only whole bytes had left the bit buffer.
    size_t bits = 0;
    for (const Code& code : ReferenceCodes(minCodeSize, storedPixels, stop)) bits += code.width;
    data.resize(bits / 8 / LZW_PACKET_BYTES * LZW_PACKET_BYTES);
    return Packets(data);
}

TEST(LzwEncoder, WritesTheKnownVectors) {
    struct Case {
        const char* name;
        TestImage image;
        int minCodeSize;
        Bytes expected;
    };
    const Case cases[] = {
        {"one pixel 0", FlatImage(1, 1, 0), 2, {0x02, 0x44, 0x01}},
        {"eight pixels 1", FlatImage(8, 1, 1), 2, {0x03, 0x8C, 0x6F, 0x05}},
        // The clear code and the end code alone.
        {"no rows", FlatImage(3, 0, 0), 2, {0x01, 0x2C}},
        {"no columns", FlatImage(0, 3, 0), 2, {0x01, 0x2C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderHost host(c.image, c.minCodeSize);
        EXPECT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.output, c.expected);
        EXPECT_EQ(host.fetchedRows.size(), static_cast<size_t>(c.image.pixels.empty() ? 0 : c.image.height));
    }
}

// Without pixel value 0 the hash table finds every string a complete table
// would, so the output is the plain LZW code stream, byte for byte.
TEST(LzwEncoder, MatchesPlainLzwByteForByte) {
    struct Case {
        const char* name;
        TestImage image;
        int minCodeSize;
    };
    const Case cases[] = {
        {"random 8-bit, several clears", RandomImage(128, 128, 256, 7, 1), 8},
        {"random 2-bit", RandomImage(300, 200, 4, 11, 1), 2},
        {"random 4-bit, odd sizes", RandomImage(97, 61, 16, 5, 1), 4},
        {"random 7-bit column", RandomImage(1, 3000, 128, 9, 1), 7},
        {"flat", FlatImage(1000, 1000, 3), 3},
        {"two colours, one row", RandomImage(2048, 1, 3, 3, 1), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderHost host(c.image, c.minCodeSize);
        ASSERT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.output, Expected(c.minCodeSize, c.image.pixels));
        EXPECT_EQ(host.allocations, 0);
    }
}

TEST(LzwEncoder, CutsTheDataIntoPacketsOf254Bytes) {
    EncoderHost host(RandomImage(128, 128, 256, 7, 1));
    ASSERT_EQ(host.run(), FLT_OK);
    std::vector<int> lengths = SubBlockLengths(host.output);
    ASSERT_GT(lengths.size(), 10u);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) ASSERT_EQ(lengths[i], 254) << "sub-block " << i;
    EXPECT_GT(lengths.back(), 0);
    EXPECT_LT(lengths.back(), 254);
    // The sub-blocks go out gathered, a full writer's buffer at a time.
    EXPECT_EQ(host.writes, static_cast<int32_t>((host.output.size() + host.writerBytes - 1) / host.writerBytes));
}

// Code 4095 assigned: the next miss emits its prefix and the clear code at 12
// bits, and the codes after it start again at the initial width.
TEST(LzwEncoder, ClearsTheTableAfterCode4095) {
    for (int minCodeSize : {2, 8}) {
        SCOPED_TRACE(minCodeSize);
        TestImage image = RandomImage(400, 120, 1 << minCodeSize, 21, 1);
        std::vector<Code> codes = ReferenceCodes(minCodeSize, image.pixels);
        const int clear = 1 << minCodeSize;
        size_t second = 1;
        while (second < codes.size() && codes[second].value != clear) ++second;
        ASSERT_LT(second + 1, codes.size());
        // One code assigned per emitted code from clear + 2 to 4095, then the
        // prefix of the miss that finds the table full.
        EXPECT_EQ(second - 1, static_cast<size_t>(4095 - (clear + 2) + 1 + 1));
        EXPECT_EQ(codes[second - 1].width, 12);
        EXPECT_EQ(codes[second].width, 12);
        EXPECT_EQ(codes[second + 1].width, minCodeSize + 1);

        EncoderHost host(image, minCodeSize);
        ASSERT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.output, Packets(PackCodes(codes)));
    }
}

// A slot holding the key 0 (pixel 0 after code 0) ends a probe like an empty
// one, and the miss stores over it: here "32 2" lands on "0 0", whose second
// occurrence is then a miss again.
TEST(LzwEncoder, KeyZeroEndsAProbe) {
    TestImage image{9, 1, {16, 1, 0, 0, 32, 2, 0, 0, 7}};
    std::vector<Code> codes;
    for (int value : {256, 16, 1, 0, 0, 32, 2, 0, 0, 7, 257}) codes.push_back(Code{value, 9});
    EncoderHost host(image);
    ASSERT_EQ(host.run(), FLT_OK);
    EXPECT_EQ(host.output, Packets(PackCodes(codes)));
}

TEST(LzwEncoder, FetchesRowsInStoredOrder) {
    struct Case {
        int32_t height;
        bool interlaced;
        int32_t rowOrder;
        std::vector<int32_t> fetched;
    };
    const Case cases[] = {
        {5, true, ROW_ORDER_TOP_FIRST, {0, 4, 2, 1, 3}},
        {1, true, ROW_ORDER_TOP_FIRST, {0}},
        {2, true, ROW_ORDER_TOP_FIRST, {0, 1}},
        {10, true, ROW_ORDER_TOP_FIRST, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {3, false, ROW_ORDER_TOP_FIRST, {0, 1, 2}},
        {3, false, ROW_ORDER_BOTTOM_FIRST, {2, 1, 0}},
        {5, true, ROW_ORDER_BOTTOM_FIRST, {4, 0, 2, 3, 1}},
        {4, false, 7, {0, 1, 2, 3}},  // any other order is top first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " interlaced " << c.interlaced << " order "
                                        << c.rowOrder);
        EncoderHost host(RandomImage(7, c.height, 256, 17, 1));
        host.interlaced = c.interlaced;
        host.rowOrder = c.rowOrder;
        ASSERT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.fetchedRows, c.fetched);
        EXPECT_EQ(host.badFetchArguments, 0);
        EXPECT_EQ(host.output, Expected(8, StoredPixels(host.image, c.interlaced)));
    }
}

// Rows of fewer bits are unpacked by ConvertRow before they are read.
TEST(LzwEncoder, ReadsRowsConvertedFromThePreparedBits) {
    TestImage image = RandomImage(45, 9, 2, 13);
    EncoderHost bytes(image, 2);
    ASSERT_EQ(bytes.run(), FLT_OK);
    for (int32_t bits : {1, 2, 3, 5}) {
        SCOPED_TRACE(bits);
        EncoderHost packed(image, 2);
        packed.preparedBits = bits;
        packed.rowPadding = 0xFF;
        ASSERT_EQ(packed.run(), FLT_OK);
        EXPECT_EQ(packed.output, bytes.output);
    }
}

TEST(LzwEncoder, FailedFetchEndsTheEncoding) {
    TestImage image = RandomImage(600, 5, 256, 31, 1);
    Bytes flushed = FlushedBefore(8, image.pixels, 2 * 600);
    ASSERT_GT(flushed.size(), 0u);
    for (int32_t failResult : {-42, 0, 2}) {
        SCOPED_TRACE(failResult);
        EncoderHost host(image);
        host.failFetch = 2;
        host.failResult = failResult;
        EXPECT_EQ(host.run(), failResult);
        EXPECT_EQ(host.fetchedRows.size(), 3u);
        EXPECT_EQ(host.output, flushed);
    }
    EncoderHost first(image);
    first.failFetch = 0;
    first.failResult = -3;
    EXPECT_EQ(first.run(), -3);
    EXPECT_TRUE(first.output.empty());
}

// The first short write of the writer's buffer ends the encoding: nothing is
// written after it.
TEST(LzwEncoder, ShortWriteEndsTheEncoding) {
    TestImage image = RandomImage(128, 128, 256, 7, 1);
    EncoderHost whole(image);
    ASSERT_EQ(whole.run(), FLT_OK);
    const Bytes& full = whole.output;
    const size_t piece = static_cast<size_t>(whole.writerBytes);
    ASSERT_GT(whole.writes, 3);

    struct Case {
        const char* name;
        int32_t nth;
        int32_t result;
        size_t written;  // bytes in the file afterwards
    };
    const Case cases[] = {
        {"first write, nothing", 1, 0, 0},
        {"first write, short", 1, 100, 100},
        {"second write, failed", 2, -1, piece},
        {"second write, nothing", 2, 0, piece},
        {"last write, short", whole.writes, 1, (whole.writes - 1) * piece + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderHost host(image);
        host.writeFaults.push_back(StreamFault{StreamOp::Write, false, c.nth, c.result});
        EXPECT_EQ(host.run(), FLT_ERR_WRITE);
        EXPECT_EQ(host.writes, c.nth);
        ASSERT_EQ(host.output.size(), c.written);
        EXPECT_TRUE(std::equal(host.output.begin(), host.output.end(), full.begin()));
    }
}

// Codes name pixels below the clear code only: a row holding another value
// ends the encoding before any of that row's codes is written.
TEST(LzwEncoder, RowWithPixelAtClearCodeFails) {
    struct Case {
        const char* name;
        int32_t badRow;
        int32_t badX;
        uint8_t value;
        int32_t result;
    };
    const Case cases[] = {
        {"clear code in the first row", 0, 0, 4, FLT_ERR_BPP},
        {"last pixel of row 1", 1, 599, 7, FLT_ERR_BPP},
        {"end of row 2, after two rows of packets", 2, 599, 4, FLT_ERR_BPP},
        {"below the clear code", 2, 599, 3, FLT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image = RandomImage(600, 4, 4, 41, 1);
        image.pixels[c.badRow * 600 + c.badX] = c.value;
        EncoderHost host(image, 2);
        host.preparedBits = 3;
        EXPECT_EQ(host.run(), c.result);
        if (c.result == FLT_OK) {
            EXPECT_EQ(host.output, Expected(2, image.pixels));
            continue;
        }
        EXPECT_EQ(host.fetchedRows.size(), static_cast<size_t>(c.badRow + 1));
        EXPECT_EQ(host.output, c.badRow == 0 ? Bytes{} : FlushedBefore(2, image.pixels, c.badRow * 600));
    }
}

// The table's size is fixed: a record asking for another one is refused
// before anything is fetched or written.
TEST(LzwEncoder, RefusesAnotherTableSize) {
    EncoderHost host(RandomImage(20, 3, 4, 45, 1), 2);
    host.hashSize = 4099;
    EXPECT_EQ(host.run(), FLT_ERR_PARAM);
    EXPECT_TRUE(host.fetchedRows.empty());
    EXPECT_TRUE(host.output.empty());
}

// The saved bitmap's width and height make the page: bytes of the row buffer
// beyond them are not pixels, and rows beyond them are not fetched.
TEST(LzwEncoder, TakesThePageSizeFromTheSavedBitmap) {
    TestImage image = RandomImage(5, 6, 4, 43, 1);
    for (int32_t extra : {0, 3}) {
        SCOPED_TRACE(extra);
        EncoderHost host(image, 2);
        host.rowPadding = 0xFF;
        host.preparedExtra = extra;
        ASSERT_EQ(host.run(), FLT_OK);
        EXPECT_EQ(host.output, Expected(2, image.pixels));
        EXPECT_EQ(host.fetchedRows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    }
}

}  // namespace
