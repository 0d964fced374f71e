// The plain decoder on its own: code streams built code by code, read from an
// in-memory stream that holds only the data's sub-blocks.
#include <gtest/gtest.h>

#include "tests/lzw_decoder/plain_lzw_decoder.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "tests/lzw_decoder/code_writer.h"
#include "tests/lzw_decoder/decoder_pair.h"
#include "tests/support/memory_streams.h"

namespace {

const uint8_t UNTOUCHED = 0xEE;

// One page's decoding: the stream holds the sub-blocks, the decoder its two
// blocks. The stream is read a byte at a time, so that its calls show which
// bytes the decoder asks for.
class DecoderRun {
public:
    DecoderRun(int minCodeSize, const Bytes& subBlocks) {
        files.put("data", subBlocks);
        EXPECT_TRUE(InstallSettings(files.settings()));
        stream = StreamOpen("data", STREAM_MODE_READ, STREAM_PERMIT_READ);
        StreamReaderInit(&reader, stream, &readerByte, 1, 0);
        table = KernCalloc(LZW_TABLE_BYTES, 1);
        stack = KernAlloc(LZW_STACK_BYTES);
        PlainLzwDecoderInit(&decoder, minCodeSize, table, stack);
        files.clearLog();
    }
    ~DecoderRun() {
        StreamClose(stream);
        KernFree(stack);
        KernFree(table);
    }

    // Decodes one row of count pixels into a row that starts UNTOUCHED.
    int32_t row(int count, Bytes* pixels) {
        pixels->assign(static_cast<size_t>(count), UNTOUCHED);
        return PlainLzwDecodeRow(&decoder, &reader, pixels->data(), count);
    }

    MemoryFiles files;
    PlainLzwDecoder decoder{};
    int32_t stream = -1;
    uint8_t readerByte = 0;
    StreamReader reader{};
    void* table = nullptr;
    void* stack = nullptr;
};

Bytes Untouched(Bytes pixels, size_t count) {
    pixels.resize(count, UNTOUCHED);
    return pixels;
}

struct DecodeCase {
    const char* name;
    int minCodeSize;
    Bytes subBlocks;
    int pixelCount;
    int32_t result;
    Bytes pixels;  // the row as decoded, UNTOUCHED where nothing was written
};

std::vector<DecodeCase> Cases() {
    std::vector<DecodeCase> cases;
    cases.push_back({"first code not a clear code is a literal", 2,
                     SubBlocks(CodeWriter(2).code(1).code(2).code(3).end().bytes()), 3, FLT_OK, {1, 2, 3}});
    cases.push_back({"clear, 0, end gives one pixel 0", 2, SubBlocks(CodeWriter(2).clear().code(0).end().bytes()),
                     3, FLT_OK, Untouched({0}, 3)});
    // After clear and 1 the next entry is 6: 6 is 1 followed by its own first
    // pixel, and then 7 is 6 followed by 1.
    cases.push_back({"a code equal to nextCode", 2,
                     SubBlocks(CodeWriter(2).clear().code(1).code(6).code(7).end().bytes()), 6, FLT_OK,
                     {1, 1, 1, 1, 1, 1}});
    cases.push_back({"strings that grow the codes to 4 bits", 2,
                     SubBlocks(CodeWriter(2).clear().code(2).code(3).code(6).code(8).code(7).code(9).end().bytes()),
                     13, FLT_OK, {2, 3, 2, 3, 2, 3, 2, 3, 2, 2, 3, 2, 3}});
    cases.push_back({"clear codes in a row", 2,
                     SubBlocks(CodeWriter(2).clear().clear().clear().code(3).code(2).end().bytes()), 3, FLT_OK,
                     Untouched({3, 2}, 3)});
    cases.push_back({"a clear code then the end code", 2,
                     SubBlocks(CodeWriter(2).clear().code(1).clear().end().bytes()), 4, FLT_OK, Untouched({1}, 4)});
    cases.push_back({"the end code as the first code", 2, SubBlocks(CodeWriter(2).end().code(1).bytes()), 2, FLT_OK,
                     Untouched({}, 2)});
    // Byte-aligned (8-bit codes) and with padding bits (3-bit codes).
    cases.push_back({"data ending right after a clear code", 7,
                     SubBlocks(CodeWriter(7).clear().code(1).clear().bytes()), 4, FLT_ERR_FORMAT, Untouched({1}, 4)});
    cases.push_back({"data ending after a clear code and padding bits", 2,
                     SubBlocks(CodeWriter(2).clear().code(1).clear().code(1).clear().bytes()), 4, FLT_ERR_FORMAT,
                     Untouched({1, 1}, 4)});
    cases.push_back({"data ending without an end code", 7,
                     SubBlocks(CodeWriter(7).clear().code(1).code(2).bytes()), 4, FLT_ERR_READ,
                     Untouched({1, 2}, 4)});
    cases.push_back({"a sub-block cut short", 7, Bytes{5, 0x80, 0x01, 0x02}, 4, FLT_ERR_READ, Untouched({}, 4)});
    // The code after the clear ends with the sub-block, which asks for the next.
    cases.push_back({"no terminator after the last sub-block", 7, Bytes{2, 0x80, 0x01}, 4, FLT_ERR_READ,
                     Untouched({}, 4)});
    // Entries 6 and 7 end up as each other's prefix: 7 is met before it is
    // defined (as the first code), so 6 = 7 + 0, then 7 = 6 + 0.
    cases.push_back({"a table whose prefixes form a cycle", 2,
                     SubBlocks(CodeWriter(2).code(7).code(6).code(7).code(6).end().bytes()), 100, FLT_ERR_LZW,
                     Untouched({7, 0, 0, 7, 0, 0, 0, 0}, 100)});
    return cases;
}

TEST(PlainLzwDecoder, DecodesEachCase) {
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DecoderRun run(c.minCodeSize, c.subBlocks);
        Bytes pixels;
        EXPECT_EQ(run.row(c.pixelCount, &pixels), c.result);
        EXPECT_EQ(pixels, c.pixels);
    }
}

// The plug-in's decoder on the same cases: the result the case names, and
// rows and stream calls as the referee has them, the row after the case's too.
TEST(PlainLzwDecoder, ThePluginsDecoderAgreesOnEachCase) {
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DecodeTrace plugin = PluginTrace(c.minCodeSize, c.subBlocks, {c.pixelCount}, 2);
        ASSERT_FALSE(plugin.results.empty());
        EXPECT_EQ(plugin.results[0], c.result);
        EXPECT_EQ(TraceDifference(PlainTrace(c.minCodeSize, c.subBlocks, {c.pixelCount}, 2), plugin), "");
    }
}

// The state carries over from row to row, also in the middle of a string.
TEST(PlainLzwDecoder, StringsRunAcrossRows) {
    DecoderRun run(2, SubBlocks(CodeWriter(2).clear().code(1).code(6).code(7).end().bytes()));
    Bytes first, second;
    EXPECT_EQ(run.row(4, &first), FLT_OK);
    EXPECT_EQ(run.row(2, &second), FLT_OK);
    EXPECT_EQ(first, (Bytes{1, 1, 1, 1}));
    EXPECT_EQ(second, (Bytes{1, 1}));
}

// After the end code the rest of the data is read up to the terminator, and a
// row that still needs a code finds nothing, not the bits that follow the end
// code in its sub-block.
TEST(PlainLzwDecoder, NothingIsDecodedAfterTheEndCode) {
    Bytes data = CodeWriter(2).clear().code(1).end().code(2).code(3).code(1).bytes();
    Bytes subBlocks = SubBlocks(data);
    Bytes more = {3, 9, 9, 9};
    subBlocks.insert(subBlocks.end() - 1, more.begin(), more.end());
    DecoderRun run(2, subBlocks);
    Bytes pixels;
    EXPECT_EQ(run.row(1, &pixels), FLT_OK);
    EXPECT_EQ(run.decoder.codes.terminatorSeen, 0);
    EXPECT_EQ(run.row(2, &pixels), FLT_OK);
    EXPECT_EQ(pixels, Untouched({}, 2));
    EXPECT_EQ(run.decoder.codes.terminatorSeen, 1);
    // Both sub-blocks and the terminator are read, and nothing after them.
    EXPECT_EQ(ReaderPosition(&run.reader), static_cast<int32_t>(subBlocks.size()));
    size_t calls = run.files.log().size();
    EXPECT_EQ(run.row(1, &pixels), FLT_ERR_READ);
    EXPECT_EQ(run.files.log().size(), calls);
    EXPECT_EQ(run.files.count(StreamOp::Seek), 0);
}

// 12-bit codes in sub-blocks of one byte: each code is gathered from the
// carried bytes and the sub-blocks after them.
TEST(PlainLzwDecoder, TwelveBitCodesInOneByteSubBlocks) {
    Bytes pixels;
    for (int i = 0; i < 300; ++i) pixels.push_back(static_cast<uint8_t>(i * 37 + 11));
    DecoderRun run(11, SubBlocks(LiteralCodeStream(11, pixels), 1));
    Bytes decoded;
    EXPECT_EQ(run.row(300, &decoded), FLT_OK);
    EXPECT_EQ(decoded, pixels);
}

// Minimum code size 10: the clear code ends one bit before the end of a
// seven-byte sub-block and a one-byte sub-block follows, so the 11-bit code
// after the clear takes one bit from the first, eight from the second and two
// from a third sub-block.
TEST(PlainLzwDecoder, CodeAfterClearReachesPastAOneByteSubBlock) {
    CodeWriter codes(10);
    codes.clear().code(65).code(66).code(67).clear().code(68).code(69).end();
    DecoderRun run(10, SubBlocksOfSizes(codes.bytes(), {7, 1, 3}));
    Bytes pixels;
    EXPECT_EQ(run.row(5, &pixels), FLT_OK);
    EXPECT_EQ(pixels, (Bytes{65, 66, 67, 68, 69}));
}

// Once the table holds 4096 entries codes stay 12 bits wide and add nothing,
// until a clear code starts again at the narrowest width.
TEST(PlainLzwDecoder, FullTable) {
    CodeWriter codes(8);
    Bytes expected;
    codes.clear();
    for (int i = 0; i < 3839; ++i) {
        uint8_t literal = static_cast<uint8_t>((i * 7) ^ (i >> 3));
        codes.code(literal);
        expected.push_back(literal);
    }
    ASSERT_EQ(codes.nextCode(), 4096);
    codes.code(4095);  // the last entry: literals 3837 and 3838
    expected.push_back(expected[3837]);
    expected.push_back(expected[3838]);
    for (int i = 0; i < 20; ++i) {
        codes.code(200 + i);
        expected.push_back(static_cast<uint8_t>(200 + i));
    }
    codes.clear().code(5).code(258).end();
    expected.insert(expected.end(), {5, 5, 5});

    DecoderRun run(8, SubBlocks(codes.bytes()));
    Bytes pixels;
    ASSERT_EQ(run.row(static_cast<int>(expected.size()) - 3, &pixels), FLT_OK);
    EXPECT_EQ(run.decoder.codes.nextCode, 4096);
    EXPECT_EQ(run.decoder.codes.codeSize, 12);
    Bytes rest;
    EXPECT_EQ(run.row(3, &rest), FLT_OK);
    pixels.insert(pixels.end(), rest.begin(), rest.end());
    EXPECT_EQ(pixels, expected);
    EXPECT_EQ(run.decoder.codes.codeSize, 9);
}

// The stream is read one sub-block at a time, only when a code needs its
// bits; a code that would end exactly at the end of a one-byte sub-block
// reads the next sub-block as well.
TEST(PlainLzwDecoder, ReadsOneSubBlockAtATime) {
    Bytes data = CodeWriter(7).code(10).code(11).code(12).code(13).end().bytes();
    DecoderRun run(7, SubBlocks(data, 1));
    Bytes pixels;
    EXPECT_EQ(run.row(1, &pixels), FLT_OK);
    EXPECT_EQ(run.files.count(StreamOp::Read), 4);
    EXPECT_EQ(run.row(1, &pixels), FLT_OK);
    EXPECT_EQ(pixels, (Bytes{11}));
    EXPECT_EQ(run.files.count(StreamOp::Read), 6);
    for (const StreamCall& call : run.files.log()) EXPECT_EQ(call.argument, 1);
    EXPECT_EQ(run.files.count(StreamOp::Seek), 0);
}

}  // namespace
