/*
 * Drives the buffered writer, and the GIF encoding helpers on top of it, against an in-memory
 * file, checking both the bytes stored and the stream calls made. The fixture opens an empty file
 * and points a writer with a 64-byte buffer at it, so a few hundred bytes are enough to force
 * several writes. Bytes reach the file only when the buffer fills or FlushWriter runs, so the
 * tests flush before they compare contents. The colour table helpers need no stream and are tested
 * without the fixture.
 */
#include "encode/stream_writing.h"

#include "frame/stream_writer.h"
#include "tests/page_moves/stream_fixture.h"

namespace {

class StreamWriting : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        stream = OpenFile("f", {});
        Use(64);
    }
    void TearDown() override { StreamClose(stream); }
    void Use(int32_t capacity) {
        // Sized before the writer receives its raw pointer; resizing the buffer afterwards could
        // leave the writer with a dangling one.
        buffer.assign(static_cast<size_t>(capacity), 0);
        StreamWriterInit(&writer, stream, buffer.data(), capacity, 0);
    }
    int32_t stream = -1;
    Bytes buffer;
    StreamWriter writer{};
};

}  // namespace

// What is written gathers in the buffer and goes out a full buffer at a
// time, the rest at the flush; an empty buffer is never written, since a
// zero-length write would cut the file.
TEST_F(StreamWriting, SubBlocksOfAtMost255BytesGoOutInFullBuffers) {
    Bytes text(300);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(WriteSubBlocks(&writer, text.data(), 300, true), FLT_OK);
    // 300 bytes split into blocks of 255 and 45 (0x2D), each behind its length byte, then a zero
    // terminator: 1 + 255 + 1 + 45 + 1 = 303 bytes, which is four full buffers of 64 and a flush
    // of 47.
    Bytes expected = {0xFF};
    expected.insert(expected.end(), text.begin(), text.begin() + 255);
    expected.push_back(0x2D);
    expected.insert(expected.end(), text.begin() + 255, text.end());
    expected.push_back(0x00);
    EXPECT_TRUE(files.get("f").size() < expected.size()) << "the last piece waits for the flush";
    ASSERT_TRUE(FlushWriter(&writer));
    EXPECT_EQ(files.get("f"), expected);
    EXPECT_EQ(files.arguments(StreamOp::Write), (std::vector<int32_t>{64, 64, 64, 64, 47}));
    EXPECT_EQ(writer.position, static_cast<int32_t>(expected.size()));

    files.clearLog();
    // With no data, the last argument alone decides the output: false adds nothing, true adds just
    // the terminator.
    EXPECT_EQ(WriteSubBlocks(&writer, text.data(), 0, false), FLT_OK);
    ASSERT_TRUE(FlushWriter(&writer));
    EXPECT_EQ(files.count(StreamOp::Write), 0);
    EXPECT_EQ(WriteSubBlocks(&writer, text.data(), 0, true), FLT_OK);
    ASSERT_TRUE(FlushWriter(&writer));
    EXPECT_EQ(files.get("f").size(), expected.size() + 1);
    EXPECT_EQ(files.get("f").back(), 0x00);
}

// A write that goes short fails what is written then and everything after
// it, and nothing more reaches the stream.
TEST_F(StreamWriting, AShortWriteEndsAllWriting) {
    Bytes text(300, 'x');
    // The second write accepts 50 of its 64 bytes, so the file ends at 114.
    files.planFault(StreamFault{StreamOp::Write, false, 2, 50});
    EXPECT_EQ(WriteSubBlocks(&writer, text.data(), 300, true), FLT_ERR_WRITE);
    EXPECT_EQ(files.count(StreamOp::Write), 2);
    // With the fault gone the stream would accept writes again, so the errors below come from the
    // failure the writer remembers.
    files.clearFaults();
    EXPECT_EQ(WriteByte(&writer, 7), FLT_ERR_WRITE);
    EXPECT_EQ(WriteExtensionIntroducer(&writer, 0xFE), FLT_ERR_WRITE);
    PaletteEntry palette[2] = {};
    EXPECT_EQ(WritePalette(&writer, 2, palette), FLT_ERR_WRITE);
    EXPECT_FALSE(FlushWriter(&writer));
    EXPECT_EQ(files.count(StreamOp::Write), 2);
    EXPECT_EQ(files.get("f").size(), 64u + 50u);

    // A failure found at the flush.
    Use(64);
    files.clearLog();
    files.planFault(StreamFault{StreamOp::Write, false, 1, 0});
    // Succeeds because the byte only enters the buffer; the planned fault strikes at the flush.
    EXPECT_EQ(WriteByte(&writer, 7), FLT_OK);
    EXPECT_FALSE(FlushWriter(&writer));
    EXPECT_EQ(WriteByte(&writer, 7), FLT_ERR_WRITE);
}

TEST_F(StreamWriting, PalettesAreWrittenRedGreenBlue) {
    PaletteEntry palette[2] = {{0x01, 0x02, 0x03, 0xEE}, {0x11, 0x12, 0x13, 0xFF}};  // blue, green, red, reserved
    EXPECT_EQ(WriteExtensionIntroducer(&writer, 0xF9), FLT_OK);
    EXPECT_EQ(WritePalette(&writer, 2, palette), FLT_OK);
    ASSERT_TRUE(FlushWriter(&writer));
    EXPECT_EQ(files.get("f"), (Bytes{0x21, 0xF9, 0x03, 0x02, 0x01, 0x13, 0x12, 0x11}));
    EXPECT_EQ(files.count(StreamOp::Write), 1);
}

TEST(ColorTables, BitsForColors) {
    // The result is the smallest width whose power of two covers the count, held within 1 to 8: 5
    // colours need 3 bits, 1000 still give 8.
    const int32_t counts[] = {-5, 0, 1, 2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 256, 1000};
    const int32_t bits[] = {1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8};
    for (size_t i = 0; i < sizeof counts / sizeof counts[0]; ++i) {
        EXPECT_EQ(BitsForColors(counts[i]), bits[i]) << counts[i] << " colours";
    }
}

TEST(ColorTables, PalettesEqualComparesCountsAndColoursOnly) {
    PaletteEntry first[256] = {};
    PaletteEntry second[256] = {};
    for (int i = 0; i < 256; ++i)
        first[i] = second[i] = PaletteEntry{uint8_t(i), uint8_t(i ^ 1), uint8_t(i ^ 2), 0};
    second[3].reserved = 0x77;
    EXPECT_TRUE(PalettesEqual(first, second, 256, 256));  // the reserved byte is not compared
    EXPECT_FALSE(PalettesEqual(first, second, 16, 15));
    EXPECT_TRUE(PalettesEqual(first, second, 0, 0));
    // Only entry 255 now differs, so comparing 255 entries (0 to 254) misses it and comparing 256
    // finds it.
    second[255].green ^= 1;
    EXPECT_TRUE(PalettesEqual(first, second, 255, 255));
    EXPECT_FALSE(PalettesEqual(first, second, 256, 256));
    EXPECT_FALSE(PalettesEqual(first, second, 4096, 4096));  // never beyond 256 entries
}
