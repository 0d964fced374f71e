// fltInfo describing a page: every FileInfo field it writes, the fields it
// must leave alone, and which page a page number picks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/stream_reader.h"
#include "tests/gifread/info_checks.h"
#include "tests/support/gif_builder.h"
#include "tests/support/sample_files.h"

namespace {

// Four colours in the file, as red, green, blue.
const std::vector<Rgb> FOUR = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {255, 128, 1}};

// A global palette as a description holds it: blue, green, red, 0, and zero
// beyond the file's table.
void SetPalette(FileInfo* info, const std::vector<Rgb>& table) {
    std::memset(info->palette, 0, sizeof info->palette);
    for (size_t i = 0; i < table.size(); ++i) {
        info->palette[i] = PaletteEntry{table[i].blue, table[i].green, table[i].red, 0};
    }
}

class FileInfoTest : public testing::Test {
protected:
    void SetUp() override {
        SettleThreadSettings();
        startBlocks = PixkernLiveBlocks();
    }
    int32_t Describe(const Bytes& gif, int32_t page, bool useCache = true) {
        files.put("page.gif", gif);
        FillCache(file);
        file.info = PatternInfo();
        files.clearLog();
        int32_t result = file.describe(page, useCache);
        ExpectOnlyTheCachedState(file, startBlocks);
        return result;
    }
    MemoryFiles files;
    HostFile file{files};
    int32_t startBlocks = 0;
};

TEST_F(FileInfoTest, OneImageWithGlobalAndLocalTables) {
    // Global size field 7 (256 entries), local size field 3: 8 bits.
    Bytes gif = GifBuilder()
                    .header()
                    .screen(10, 7, 256, 5)
                    .colorTable(256)
                    .image(4, 3, Bytes(12, 1), 8, false, 16, 1, 2)
                    .trailer()
                    .build();
    ASSERT_EQ(Describe(gif, 1, false), FLT_OK);
    FileInfo expected = Described(4, 3, 8, 12, "LZW", 1, 10, 7);
    expected.infoFlags = HOST_INFO_FLAGS | INFO_GLOBAL_PALETTE;
    expected.backgroundColor = 0x01000005;
    SetPalette(&expected, TestPalette(256));
    EXPECT_TRUE(SameInfo(file.info, expected));
    EXPECT_EQ(file.cache.streamState, nullptr) << "without a cache the state is freed";
    EXPECT_EQ(files.count(StreamOp::Open) + files.count(StreamOp::Close), 0) << "the host's stream is used";
}

TEST_F(FileInfoTest, GlobalPaletteBeyondTheTableIsZero) {
    Bytes gif = GifBuilder().header().screen(2, 2, 4, 3).colorTable(FOUR).image(2, 2, Bytes(4, 0), 2).trailer().build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    FileInfo expected = Described(2, 2, 2, 8, "LZW", 1, 2, 2);
    expected.infoFlags = HOST_INFO_FLAGS | INFO_GLOBAL_PALETTE;
    expected.backgroundColor = 0x01000003;
    SetPalette(&expected, FOUR);
    EXPECT_TRUE(SameInfo(file.info, expected));
}

// Without a global table the background and the palette stay as they were;
// the size field counts all the same.
TEST_F(FileInfoTest, NoGlobalTableLeavesBackgroundAndPalette) {
    Bytes gif = GifBuilder()
                    .header("87a")
                    .screenFlags(300, 200, 0x05, 9)
                    .imageDescriptorFlags(0, 0, 300, 2, 0x41)
                    .imageData(2, LiteralCodeStream(2, Bytes(600, 1)))
                    .trailer()
                    .build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    // Bits (5 + 1) = 6: rows of 300 x 6 bits padded to 228 bytes.
    FileInfo expected = Described(300, 2, 6, 456, "LZW", 1, 300, 200);
    expected.infoFlags = HOST_INFO_FLAGS | INFO_INTERLACED;
    EXPECT_TRUE(SameInfo(file.info, expected));
}

TEST_F(FileInfoTest, AnyVersionBytesAreAccepted) {
    Bytes gif = GifBuilder().signature("GIF99z").screen(1, 1).image(1, 1, Bytes{0}, 2).trailer().build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    EXPECT_TRUE(SameInfo(file.info, Described(1, 1, 1, 4, "LZW", 1, 1, 1)));
}

TEST_F(FileInfoTest, ImageSizeIsComputedInUnsigned32Bits) {
    // 65535 x 65535 at 8 bits: 65536 x 65535 bytes, which wraps to -65536.
    Bytes gif = GifBuilder()
                    .header()
                    .screenFlags(1, 1, 0x07)
                    .imageDescriptorFlags(0, 0, 65535, 65535, 0)
                    .imageData(8, Bytes{})
                    .trailer()
                    .build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    EXPECT_EQ(file.info.imageSize, -65536);
    EXPECT_EQ(file.info.width, 65535);
    EXPECT_EQ(file.info.height, 65535);
}

TEST_F(FileInfoTest, LoopCountIsZeroExtended) {
    for (uint16_t count : {uint16_t{0}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(count);
        Bytes gif = GifBuilder().header().screen(1, 1).loop(count).image(1, 1, Bytes{0}, 2).trailer().build();
        ASSERT_EQ(Describe(gif, 1), FLT_OK);
        FileInfo expected = Described(1, 1, 1, 4, "LZW", 1, 1, 1);
        expected.infoFlags = HOST_INFO_FLAGS | INFO_LOOPING;
        expected.loopCount = count;
        EXPECT_TRUE(SameInfo(file.info, expected));
    }
}

// Application extensions that are not the looping one are passed over, as
// are comments and extensions of unknown labels.
TEST_F(FileInfoTest, OtherExtensionsArePassedOver) {
    Bytes gif = GifBuilder()
                    .header()
                    .screen(1, 1)
                    .application("NETSCAPE2.1", Bytes{1, 5, 0})
                    .application("XMP", Bytes(300, 7))
                    .byte(0x21)  // an application extension that ends at its first size byte
                    .byte(0xFF)
                    .byte(0x00)
                    .comment("a comment")
                    .byte(0x21)
                    .byte(0x7E)
                    .bytes(SubBlocks(Bytes(20, 3)))
                    .image(1, 1, Bytes{0}, 2)
                    .trailer()
                    .build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    EXPECT_TRUE(SameInfo(file.info, Described(1, 1, 1, 4, "LZW", 1, 1, 1)));
}

TEST_F(FileInfoTest, PlainTextPageThenImagePage) {
    Bytes gif = GifBuilder()
                    .header()
                    .screen(40, 30, 8)
                    .colorTable(8)
                    .plainText(2, 3, 24, 16, 8, 8, 1, 0, "Hello")
                    .image(5, 4, InterlacePixels(Bytes(20, 1), 5, 4), 4, true, 16)
                    .trailer()
                    .build();
    ASSERT_EQ(Describe(gif, 1), FLT_OK);
    // Text: the grid's size, bits from the global size field alone.
    FileInfo text = Described(24, 16, 3, 192, "None", 1, 40, 30);
    text.infoFlags = HOST_INFO_FLAGS | INFO_GLOBAL_PALETTE;
    text.backgroundColor = 0x01000000;
    SetPalette(&text, TestPalette(8));
    EXPECT_TRUE(SameInfo(file.info, text));

    ASSERT_EQ(Describe(gif, 2), FLT_OK);
    FileInfo image = Described(5, 4, 4, 16, "LZW", 2, 40, 30);
    image.backgroundColor = text.backgroundColor;
    SetPalette(&image, TestPalette(8));
    image.infoFlags = text.infoFlags;
    image.infoFlags |= INFO_INTERLACED;
    EXPECT_TRUE(SameInfo(file.info, image));
}

struct PageNumberCase {
    int32_t asked;
    int32_t described;  // its pageNumber and width
};

TEST_F(FileInfoTest, PageNumbersPickThePage) {
    Bytes gif = GifBuilder()
                    .header()
                    .screen(9, 9)
                    .image(1, 1, Bytes{0}, 2)
                    .image(2, 1, Bytes{0, 0}, 2)
                    .image(3, 1, Bytes{0, 0, 0}, 2)
                    .trailer()
                    .build();
    const PageNumberCase cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {32767, 3}};
    for (const PageNumberCase& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(Describe(gif, c.asked), FLT_OK);
        EXPECT_EQ(file.info.pageNumber, c.described);
        EXPECT_EQ(file.info.width, c.described);
        // Only a walk that reaches the trailer learns the number of pages.
        if (c.asked > 3) {
            EXPECT_EQ(file.cache.pageCount, 3);
        } else {
            EXPECT_EQ(static_cast<uint32_t>(file.cache.pageCount), 0xA5A5A5A5u);
        }
        EXPECT_EQ(static_cast<uint32_t>(file.info.totalPages), 0xA5A5A5A5u) << "no counting pass ran";
    }
}

TEST_F(FileInfoTest, ZeroIntroducerEndsTheStreamLikeATrailer) {
    Bytes gif = GifBuilder().header().screen(1, 1).image(1, 1, Bytes{0}, 2).byte(0x00).bytes(Bytes(5, 0x99)).build();
    ASSERT_EQ(Describe(gif, 2), FLT_OK);
    EXPECT_EQ(file.info.pageNumber, 1);
    EXPECT_EQ(file.cache.pageCount, 1);
}

// Pages before the requested one cost no stream call of their own: the walk
// takes their blocks from the buffer, read in pieces that start at 1 KiB and
// double up to the buffer's size.
TEST_F(FileInfoTest, PassedPagesCostNoCallsOfTheirOwn) {
    for (int32_t pixels : {4000, 120000}) {
        SCOPED_TRACE(pixels);
        Bytes big = RampPixels(pixels, 16);
        Bytes gif = GifBuilder()
                        .header()
                        .screen(400, 300)
                        .image(400, pixels / 400, big, 4, false, 256)
                        .image(400, pixels / 400, big, 4, false, 256)
                        .image(1, 1, Bytes{0}, 2)
                        .trailer()
                        .build();
        ASSERT_EQ(Describe(gif, 3, false), FLT_OK);
        EXPECT_EQ(file.info.width, 1);
        int32_t pieces = 0;
        for (int64_t read = 0, piece = 1024; read < static_cast<int64_t>(gif.size()); ++pieces) {
            read += piece;
            piece = std::min<int64_t>(2 * piece, STREAM_BUFFER_BYTES);
        }
        EXPECT_EQ(files.count(StreamOp::Read), pieces) << "of " << gif.size() << " bytes";
        EXPECT_LE(files.count(StreamOp::Seek), 2);  // to the start, and back to where the walk stopped
    }
}

TEST_F(FileInfoTest, CutInsidePageDataStillDescribesThatPage) {
    GifBuilder gif;
    gif.header().screen(4, 4).image(4, 4, Bytes(16, 1), 2).image(4, 4, Bytes(16, 2), 2);
    gif.imageDescriptor(0, 0, 3, 3).byte(2).byte(200).bytes(Bytes(50, 0));  // page 3, cut in its data
    for (int32_t page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Describe(gif.build(), page), FLT_OK);
        EXPECT_EQ(file.info.pageNumber, page);
    }
    EXPECT_EQ(Describe(gif.build(), 4), FLT_ERR_READ);
}

// One FileInfo kept for the file, as a host that hands the cache's lastInfo
// back does: each description tells its own page's interlace, and the host's
// bits stay.
TEST_F(FileInfoTest, InterlacedTellsTheDescribedPageOnly) {
    Bytes gif = GifBuilder()
                    .header()
                    .screen(2, 2, 4)
                    .colorTable(4)
                    .image(2, 2, Bytes(4, 1), 2, true)
                    .image(2, 2, Bytes(4, 2), 2, false)
                    .image(2, 2, Bytes(4, 3), 2, true)
                    .trailer()
                    .build();
    files.put("page.gif", gif);
    FillCache(file);
    file.info = PatternInfo();
    file.info.infoFlags |= INFO_INTERLACED;  // left by some earlier description
    const struct {
        int32_t page;
        bool interlaced;
    } steps[] = {{2, false}, {1, true}, {2, false}, {3, true}, {3, true}, {2, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        ASSERT_EQ(file.describe(step.page), FLT_OK);
        uint32_t expected =
            HOST_INFO_FLAGS | INFO_GLOBAL_PALETTE | (step.interlaced ? static_cast<uint32_t>(INFO_INTERLACED) : 0u);
        EXPECT_EQ(file.info.infoFlags, expected);
    }
}

// gifsicle and ImageMagick name the entry just past the colour table as the
// transparent one. Such a page is described at a depth that holds the index;
// a page whose index fits, or whose transparency flag is clear, as before.
TEST_F(FileInfoTest, DepthHoldsATransparentIndexBeyondTheTable) {
    struct Case {
        const char* what;
        uint8_t screenFlags;  // the global table, when bit 7 is set, has the test palette
        int localEntries;
        uint8_t packed;
        uint8_t transparentIndex;
        int32_t bitsPerPixel;
    } cases[] = {
        {"index 4 of 4 global entries", 0x81, 0, 0x01, 4, 3},
        {"index 8 of 8", 0x82, 0, 0x05, 8, 4},
        {"index 32 of 32", 0x84, 0, 0x09, 32, 6},
        {"index 255 of 2", 0x80, 0, 0x01, 255, 8},
        {"index 3 of 4 fits", 0x81, 0, 0x01, 3, 2},
        {"index 4 of 4, transparency clear", 0x81, 0, 0x00, 4, 2},
        {"index 4 of a local table of 4", 0x80, 4, 0x01, 4, 3},
        {"index 4 of a local table of 4, global field 7", 0x87, 4, 0x01, 4, 8},
        {"index 4, no table, size field 1", 0x01, 0, 0x01, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifBuilder builder;
        builder.header().screenFlags(2, 1, c.screenFlags);
        if (c.screenFlags & 0x80) builder.colorTable(2 << (c.screenFlags & 7));
        builder.graphicControl(c.packed, 0, c.transparentIndex)
            .image(2, 1, Bytes{0, 1}, 2, false, c.localEntries)
            .image(2, 1, Bytes{0, 1}, 2, false, c.localEntries)  // no graphic control
            .trailer();
        ASSERT_EQ(Describe(builder.build(), 1), FLT_OK);
        EXPECT_EQ(file.info.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(file.info.imageSize, 4);
        // Described again from the cached state, without a read.
        files.clearLog();
        ASSERT_EQ(file.describe(1), FLT_OK);
        EXPECT_EQ(file.info.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(files.count(StreamOp::Read), 0);
        // The next page has no graphic control: the size fields alone.
        ASSERT_EQ(file.describe(2), FLT_OK);
        int32_t screenField = c.screenFlags & 7;
        int32_t localField = c.localEntries > 0 ? TableSizeField(c.localEntries) : 0;
        EXPECT_EQ(file.info.bitsPerPixel, std::max(screenField, localField) + 1);
    }
}

// A graphic control behind the last image belongs to no page: described
// beyond the last page, or again from the state, the last page keeps the
// depth its own control asks for, as described directly.
TEST_F(FileInfoTest, DepthOfTheLastPageBehindATrailingControl) {
    Bytes gif = GifBuilder()
                    .header()
                    .screen(2, 1, 4)
                    .colorTable(4)
                    .graphicControl(0x01, 0, 4)
                    .image(2, 1, Bytes{0, 1}, 2)
                    .graphicControl(0x00, 0, 0)
                    .trailer()
                    .build();
    for (int32_t first : {1, 5}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(Describe(gif, first), FLT_OK);
        EXPECT_EQ(file.info.bitsPerPixel, 3);
        ASSERT_EQ(file.describe(1), FLT_OK);
        EXPECT_EQ(file.info.bitsPerPixel, 3);
        ASSERT_EQ(file.describe(3), FLT_OK);
        EXPECT_EQ(file.info.bitsPerPixel, 3);
    }
}

// The walk reads ahead, yet the host's handle is left where a walk that read
// block by block would leave it: behind the descriptor of the page it
// stopped at, behind a plain-text page's block, behind the trailer for a
// page beyond the last; untouched when the cached state stands at the page.
TEST_F(FileInfoTest, TheHostsHandleStandsBehindTheBlockTheWalkStoppedAt) {
    GifBuilder builder;
    builder.header().screen(4, 4, 4).colorTable(4);
    builder.image(4, 4, Bytes(16, 1), 2);
    size_t textStart = builder.size();
    builder.plainText(0, 0, 8, 8, 8, 8, 1, 0, "hi");
    size_t imageStart = builder.size();
    builder.graphicControl(0, 0, 0).image(2, 2, Bytes(4, 2), 2);
    size_t trailer = builder.size();
    builder.trailer();
    files.put("page.gif", builder.build());
    const int32_t afterImage = static_cast<int32_t>(imageStart + 8 + 10);  // the control, then the descriptor
    const struct {
        int32_t page;
        int32_t position;
    } steps[] = {{3, afterImage},
                 {2, static_cast<int32_t>(textStart + 3 + 12)},
                 {9, static_cast<int32_t>(trailer + 1)},
                 {3, -1}};
    int32_t handle = files.openForHost("page.gif");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        const int32_t untouched = 5;
        ASSERT_EQ(MemoryFiles::Seek(handle, untouched, STREAM_ORIGIN_START, files.settings()->seekUserData),
                  untouched);
        ASSERT_EQ(file.describeThrough(handle, step.page), FLT_OK);
        int32_t at = MemoryFiles::Seek(handle, 0, STREAM_ORIGIN_CURRENT, files.settings()->seekUserData);
        EXPECT_EQ(at, step.position < 0 ? untouched : step.position);
    }
    files.closeForHost(handle);
}

}  // namespace
