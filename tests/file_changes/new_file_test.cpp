// fltSave writing new files: the file head, the page blocks and what the
// host's callbacks see.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_save_host.h"
#include "tests/support/gif_reading.h"

namespace {

// A page palette of 2^bits black entries is what a file without a global table is compared with,
// so such a page needs no local table. The count matters too: 16 blacks at 4 bits need none, 8
// blacks at 4 bits do.
std::vector<Rgb> Black(int count) { return std::vector<Rgb>(static_cast<size_t>(count), Rgb{0, 0, 0}); }

// The options palette: entries blue, green, red, 0 of the colours.
void SetOptionsPalette(SaveOptions* options, const std::vector<Rgb>& colours) {
    // Entries past the given colours keep what they held, and the list must not be longer than the
    // palette array.
    for (size_t i = 0; i < colours.size(); ++i) {
        options->palette[i] = PaletteEntry{colours[i].blue, colours[i].green, colours[i].red, 0};
    }
}

// Gives a colour table as it lies in the file, red first, the reverse of the blue-first order of
// PaletteEntry.
Bytes Triples(const std::vector<Rgb>& colours) {
    Bytes out;
    for (const Rgb& c : colours) out.insert(out.end(), {c.red, c.green, c.blue});
    return out;
}

}  // namespace

// An empty log of host calls and of stream calls shows that the bit count is checked before a file
// is created, so a refused save leaves nothing behind. Zero bits is refused here because a global
// table is asked for; without one it is accepted, as the last part shows.
TEST(NewFile, BitsPerPixelOutsideOneToEightFailsBeforeAnyCallback) {
    struct Case {
        int32_t bits;
        uint32_t optionFlags;
    } cases[] = {{9, 0}, {100, 0}, {-1, 0}, {0, OPT_GLOBAL_PALETTE}};
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {0}, c.bits);
        host.options.optionFlags = c.optionFlags;
        EXPECT_EQ(host.save(), FLT_ERR_BPP) << c.bits << " bits";
        EXPECT_TRUE(host.calls.empty()) << c.bits << " bits";
        EXPECT_TRUE(files.log().empty()) << c.bits << " bits";
    }
    // 0 bits without a global table: the page palette gives the table bits.
    MemoryFiles files;
    // Eight page colours need 3 bits. The packed screen byte, at offset 10 behind the 6-byte
    // signature and the two sizes, stores bits minus one in both of its fields: 2 << 4 | 2 = 0x22,
    // with the top bit clear for no global table.
    SaveHost host(files, 1, 1, {0}, 0, 8);
    EXPECT_EQ(host.save(), FLT_OK);
    EXPECT_EQ(files.get("out.gif")[10], 0x22);
}

// The smallest file: one pixel at 1 bit, on two black colours that need no
// table of their own.
TEST(NewFile, OneBitPageHasMinimumCodeSizeTwo) {
    MemoryFiles files;
    SaveHost host(files, 1, 1, {0}, 1);
    host.setPaletteColours(Black(2));
    EXPECT_EQ(host.save(), FLT_OK);
    // The data is a block of 2 bytes and the terminator. At minimum code size 2 the codes are 3
    // bits wide, lowest bits first: clear 4, pixel 0, end 5 give 4 | 0 << 3 | 5 << 6 = 0x144,
    // stored as 0x44, 0x01. The page has 1 bit, but GIF has no smaller minimum code size than 2.
    Bytes expected = GifBuilder()
                         .header()
                         .screenFlags(1, 1, 0x00)
                         .graphicControl(0x00, 0, 0)
                         .imageDescriptor(0, 0, 1, 1)
                         .byte(2)
                         .bytes({0x02, 0x44, 0x01, 0x00})
                         .trailer()
                         .build();
    EXPECT_EQ(files.get("out.gif"), expected);
    EXPECT_EQ(host.releaseProblem(), "");
}

TEST(NewFile, HeadWithGlobalTableLoopCommentAndBackground) {
    MemoryFiles files;
    SaveHost host(files, 1, 1, {7}, 8);
    // These colours are also those of the page palette, so the image descriptor below carries no
    // local table.
    std::vector<Rgb> colours = TestPalette(256);
    SetOptionsPalette(&host.options, colours);
    host.options.optionFlags = OPT_GLOBAL_PALETTE | OPT_LOOP | OPT_BACKGROUND;
    host.options.loopCount = 0;
    host.options.backgroundColor = COLOR_INDEX_FORM | 5;
    host.setComment("hi");
    BitmapDescriptor& prepared = host.prepared.descriptor;
    // 125 ms becomes 12 hundredths: the remainder is dropped, not rounded. Disposal 2 goes in from
    // bit 2 of the packed byte, so with user input (2) and transparency (1) it is 2 << 2 | 2 | 1 =
    // 0x0B.
    prepared.delay = 125;
    prepared.disposal = 2;
    prepared.bitmapFlags = BITMAP_USER_INPUT | BITMAP_TRANSPARENT | 0x3;  // the host's own bits are not written
    prepared.transparentColor = COLOR_INDEX_FORM | 9;
    EXPECT_EQ(host.save(), FLT_OK);
    // The byte comparison also fixes the order of the blocks: global table, looping extension,
    // comment, then the page. In 0xF7 the top bit announces the global table and both size fields
    // hold 7, for 8 bits and 256 entries. The loop count of 0 is stored in the two bytes after
    // 0x01.
    Bytes expected = GifBuilder()
                         .header()
                         .screenFlags(1, 1, 0xF7, 5)
                         .colorTable(colours)
                         .bytes({0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03,
                                 0x01, 0x00, 0x00, 0x00})
                         .comment("hi")
                         .graphicControl(0x0B, 12, 9)
                         .imageDescriptor(0, 0, 1, 1)
                         .byte(8)
                         .bytes(OnePixelData(8, 7))
                         .trailer()
                         .build();
    EXPECT_EQ(files.get("out.gif"), expected);
}

// The field has 16 bits. 655350 ms is exactly 65535 hundredths, while 655360 ms would be 65536 and
// wrap to 0, so longer delays must stop at 0xFFFF. The largest 32-bit value shows that the delay
// is taken as unsigned.
TEST(NewFile, TheDelayIsWrittenInHundredthsUpToTheLongestTheFieldHolds) {
    struct Case {
        uint32_t milliseconds;
        uint16_t hundredths;
    } cases[] = {{0, 0}, {9, 0}, {19, 1}, {655350, 0xFFFF}, {655360, 0xFFFF}, {0xFFFFFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {7}, 8);
        host.prepared.descriptor.delay = c.milliseconds;
        host.prepared.descriptor.bitmapFlags = BITMAP_USER_INPUT;
        EXPECT_EQ(host.save(), FLT_OK) << c.milliseconds;
        Bytes control = GifBuilder().graphicControl(0x02, c.hundredths, 0).build();
        Bytes written = files.get("out.gif");
        // The whole control block is searched for, so that the test does not depend on the length
        // of the head and tables in front of it.
        EXPECT_NE(std::search(written.begin(), written.end(), control.begin(), control.end()), written.end())
            << c.milliseconds << " ms";
    }
}

// Two sizes are checked apart. Without a global table the screen's bits are the larger of the
// page's bits and what its palette needs: 16 colours at 2 bits give 0x33, and so do 5 colours at 4
// bits. The local table is sized by the page palette alone: 5 colours round up to 8 entries, so
// its flags are 0x80 | 2 = 0x82.
TEST(NewFile, ALocalTableWhenThePagePaletteDiffersFromTheGlobalOne) {
    struct Case {
        const char* what;
        bool global;
        int32_t bits;
        std::vector<Rgb> pageColours;
        uint8_t screenFlags;
        uint8_t imageFlags;  // 0: no local table
    } cases[] = {
        {"global, page colours equal", true, 8, TestPalette(256), 0xF7, 0x00},
        {"global, 16 page colours", true, 8, TestPalette(16), 0xF7, 0x83},
        {"no global, 16 colours at 4 bits", false, 4, TestPalette(16), 0x33, 0x83},
        {"no global, 16 colours at 2 bits", false, 2, TestPalette(16), 0x33, 0x83},
        {"no global, 5 colours at 4 bits", false, 4, TestPalette(5), 0x33, 0x82},
        {"no global, 16 black colours", false, 4, Black(16), 0x33, 0x00},
        {"no global, 8 black colours at 4 bits", false, 4, Black(8), 0x33, 0x82},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 2, 2, {1, 2, 3, 0}, c.bits);
        host.setPaletteColours(c.pageColours);
        if (c.global) {
            SetOptionsPalette(&host.options, TestPalette(256));
            host.options.optionFlags = OPT_GLOBAL_PALETTE;
        }
        ASSERT_EQ(host.save(), FLT_OK) << c.what;
        ReadGif gif = ReadGifFile(files.get("out.gif"));
        ASSERT_TRUE(gif.parsed) << c.what << ": " << gif.failure;
        ASSERT_EQ(gif.images.size(), 1u);
        const ReadImage& image = gif.images[0];
        EXPECT_EQ(gif.screen[10], c.screenFlags) << c.what;
        EXPECT_EQ(gif.globalTable.size(), c.global ? 768u : 0u) << c.what;
        EXPECT_EQ(image.descriptor[8], c.imageFlags) << c.what;
        if (c.imageFlags != 0) {
            std::vector<Rgb> table = c.pageColours;
            // The low three bits hold the table bits minus one: 0x82 gives 1 << 3 = 8 entries, so
            // five page colours are followed by three black ones.
            table.resize(size_t{1} << ((c.imageFlags & 7) + 1), Rgb{0, 0, 0});
            EXPECT_EQ(image.localTable, Triples(table)) << c.what;
        }
        // The code size follows the page's bits and not its palette: 16 colours at 2 bits still
        // start at 2.
        EXPECT_EQ(image.minCodeSize, c.bits) << c.what;
        EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 0})) << c.what;
    }
}

// Colour values in RGB form go to the nearest entry: the background among
// the table the screen uses, the transparent colour among the page palette's
// first 2^bits entries of the prepared bitmap (never more than 256).
TEST(NewFile, BackgroundAndTransparentColoursByIndexOrNearestColour) {
    // The dark red at 0 is there for the search among two entries. With the exact red at 2 out of
    // reach, it is nearer than white, so index 0 is expected; with four entries the exact match at
    // 2 wins.
    std::vector<Rgb> colours = {{0x80, 0, 0}, {0xFF, 0xFF, 0xFF}, {0xFF, 0, 0}, {0, 0, 0xFF}};
    // The RGB form has red in its lowest byte and blue in its third, the reverse of a
    // PaletteEntry.
    const uint32_t RED = 0x000000FF;
    const uint32_t BLUE = 0x00FF0000;
    struct Case {
        const char* what;
        uint32_t optionFlags;
        uint32_t background;
        int32_t preparedBits;
        uint32_t bitmapFlags;
        uint32_t transparent;
        uint8_t backgroundIndex;
        uint8_t packed;
        uint8_t transparentIndex;
    } cases[] = {
        {"index forms", OPT_BACKGROUND, COLOR_INDEX_FORM | 5, 2, BITMAP_TRANSPARENT, COLOR_INDEX_FORM | 3, 5, 1, 3},
        {"no background option", 0, COLOR_INDEX_FORM | 5, 2, 0, COLOR_INDEX_FORM | 3, 0, 0, 0},
        {"blue background, page palette", OPT_BACKGROUND, BLUE, 2, 0, 0, 3, 0, 0},
        {"blue background, global table", OPT_BACKGROUND | OPT_GLOBAL_PALETTE, BLUE, 2, 0, 0, 1, 0, 0},
        {"red among 2 entries", 0, 0, 1, BITMAP_TRANSPARENT, RED, 0, 1, 0},
        {"red among 4 entries", 0, 0, 2, BITMAP_TRANSPARENT, RED, 0, 1, 2},
        {"red at 32 bits", 0, 0, 32, BITMAP_TRANSPARENT, RED, 0, 1, 2},
        {"red at -3 bits", 0, 0, -3, BITMAP_TRANSPARENT, RED, 0, 1, 0},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {0}, 2);
        host.setPaletteColours(colours);
        // The global table: white first, then blue.
        SetOptionsPalette(&host.options, {{0xFF, 0xFF, 0xFF}, {0, 0, 0xFF}, {0, 0, 0}, {0, 0, 0}});
        host.options.optionFlags = c.optionFlags;
        host.options.backgroundColor = c.background;
        // Set apart from the 2 bits the page is saved with: this count only bounds the search for
        // the transparent colour. Values outside 1 to 8 must not fail the save: 32 still finds
        // entry 2, and -3 ends at index 0.
        host.prepared.descriptor.bitsPerPixel = c.preparedBits;
        host.prepared.descriptor.bitmapFlags = c.bitmapFlags;
        host.prepared.descriptor.transparentColor = c.transparent;
        ASSERT_EQ(host.save(), FLT_OK) << c.what;
        ReadGif gif = ReadGifFile(files.get("out.gif"));
        ASSERT_TRUE(gif.parsed) << c.what << ": " << gif.failure;
        EXPECT_EQ(gif.screen[11], c.backgroundIndex) << c.what;
        // The four bytes are the packed flags, the delay in two bytes and the transparent index,
        // which stays 0 when the page is not transparent.
        EXPECT_EQ(gif.images[0].graphicControl, (Bytes{c.packed, 0, 0, c.transparentIndex})) << c.what;
    }
}

// If either size is 0, both fall back to the page's own 3 x 2; a single given size is not mixed
// with the other. Given sizes are cut to 16 bits, so 0x12345 is written as 0x2345.
TEST(NewFile, ScreenSizeTakenOnlyWhenBothAreGiven) {
    struct Case {
        int32_t width, height;
        uint16_t expectedWidth, expectedHeight;
    } cases[] = {{50, 0, 3, 2}, {0, 40, 3, 2}, {50, 40, 50, 40}, {0x12345, 7, 0x2345, 7}};
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 3, 2, Bytes(6, 1));
        // Does not fit in 16 bits, so 1 is written. The position also puts the page partly outside
        // a 3 x 2 screen, which is not enlarged for it.
        host.prepared.descriptor.left = 0x10001;
        host.prepared.descriptor.top = 2;
        host.options.screenWidth = c.width;
        host.options.screenHeight = c.height;
        ASSERT_EQ(host.save(), FLT_OK);
        const Bytes& bytes = files.get("out.gif");
        EXPECT_EQ(bytes[6] | bytes[7] << 8, c.expectedWidth);
        EXPECT_EQ(bytes[8] | bytes[9] << 8, c.expectedHeight);
        ReadGif gif = ReadGifFile(bytes);
        EXPECT_EQ(Bytes(gif.images[0].descriptor.begin(), gif.images[0].descriptor.begin() + 4),
                  (Bytes{1, 0, 2, 0}));  // left and top, low 16 bits
    }
}

TEST(NewFile, RowsComeInStoredOrderAndDecodeBack) {
    Bytes pixels;
    // All values are below 8, so they fit the smallest bit count used, 3. A step right adds 13, or
    // 5 modulo 8, and a step down adds 37 * 13 + 1 = 482, or 2 modulo 8, so neighbouring pixels
    // and rows differ and a row taken for the next one shows.
    for (int i = 0; i < 37 * 23; ++i) pixels.push_back(static_cast<uint8_t>((i * 13 + i / 37) % 8));
    struct Case {
        const char* what;
        bool interlaced;
        int32_t rowOrder;
        int32_t bits;
    } cases[] = {{"top first", false, ROW_ORDER_TOP_FIRST, 3},
                 {"bottom first", false, ROW_ORDER_BOTTOM_FIRST, 8},
                 {"interlaced", true, ROW_ORDER_TOP_FIRST, 3},
                 {"interlaced, bottom first", true, ROW_ORDER_BOTTOM_FIRST, 4}};
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 37, 23, pixels, c.bits, 8);
        host.bitmap.descriptor.rowOrder = c.rowOrder;
        if (c.interlaced) host.options.optionFlags = OPT_INTERLACE;
        ASSERT_EQ(host.save(), FLT_OK) << c.what;
        std::vector<int32_t> expectedRows;
        if (c.interlaced) {
            for (int row : InterlacedRowOrder(23)) expectedRows.push_back(row);
        } else {
            for (int y = 0; y < 23; ++y) expectedRows.push_back(y);
        }
        for (int32_t& row : expectedRows) {
            // Bottom first, the top row of the picture is stored last: row 0 is fetched as 22, row
            // 8 as 14. The turn is applied after the interlaced order has been chosen.
            if (c.rowOrder == ROW_ORDER_BOTTOM_FIRST) row = 22 - row;
        }
        // Equal lists mean that each row is fetched once and in the order it is encoded.
        EXPECT_EQ(host.fetchedRows(), expectedRows) << c.what;
        ReadGif gif = ReadGifFile(files.get("out.gif"));
        ASSERT_TRUE(gif.parsed) << c.what << ": " << gif.failure;
        const ReadImage& image = gif.images[0];
        EXPECT_EQ(image.decodeFailure, "") << c.what;
        EXPECT_EQ((image.descriptor[8] & 0x40) != 0, c.interlaced) << c.what;
        // The expected pixels do not depend on the row order of the bitmap: only the fetched row
        // numbers change, and the file holds the same picture.
        Bytes stored = c.interlaced ? InterlacePixels(pixels, 37, 23) : pixels;
        EXPECT_TRUE(image.pixels == stored) << c.what;
        EXPECT_EQ(image.minCodeSize, c.bits) << c.what;
        EXPECT_EQ(host.releaseProblem(), "") << c.what;
    }
}

// An empty comment differs from none: it still gets its extension, with just the terminator in it.
// A sub-block holds at most 255 bytes, so 300 need more than one.
TEST(NewFile, CommentsOfAnyLength) {
    struct Case {
        std::string text;
        bool given;
        Bytes expected;  // the comment extension's bytes
    } cases[] = {
        {"", false, {}},
        {"", true, {0x21, 0xFE, 0x00}},
        {std::string(300, 'c'), true, GifBuilder().comment(std::string(300, 'c')).build()},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {0}, 1);
        if (c.given) host.setComment(c.text);
        ASSERT_EQ(host.save(), FLT_OK);
        const Bytes& bytes = files.get("out.gif");
        // Without a global table the head ends at offset 13. Two bytes more than the comment are
        // taken, and they must start the control extension, so a missing or surplus comment byte
        // is noticed.
        Bytes afterHead(bytes.begin() + 13, bytes.begin() + 13 + c.expected.size() + 2);
        Bytes expected = c.expected;
        expected.insert(expected.end(), {0x21, 0xF9});
        EXPECT_EQ(afterHead, expected) << c.text.size() << " bytes";
    }
    // A null table is no comment.
    MemoryFiles files;
    SaveHost host(files, 1, 1, {0}, 1);
    host.request.commentTable = nullptr;
    EXPECT_EQ(host.save(), FLT_OK);
    EXPECT_EQ(files.get("out.gif")[13], 0x21);
    EXPECT_EQ(files.get("out.gif")[14], 0xF9);
}

TEST(NewFile, PaletteFromBitmapOverwritesTheCallersPalette) {
    for (bool global : {true, false}) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {0}, 2, 4);
        SetOptionsPalette(&host.options, Black(256));
        // Together with the page's entry 200 this makes the two palettes differ in all four bytes
        // there, the reserved one included, so the comparison notices a copy that stops at the
        // colour count or skips that byte.
        host.options.palette[200].reserved = 0x77;
        host.paletteInfo.palette[200] = PaletteEntry{1, 2, 3, 4};  // beyond the colour count: copied all the same
        host.options.optionFlags = OPT_PALETTE_FROM_BITMAP | (global ? uint32_t{OPT_GLOBAL_PALETTE} : 0u);
        ASSERT_EQ(host.save(), FLT_OK);
        bool copied = std::equal(
            std::begin(host.options.palette), std::end(host.options.palette), std::begin(host.paletteInfo.palette),
            [](const PaletteEntry& a, const PaletteEntry& b) {
                return a.blue == b.blue && a.green == b.green && a.red == b.red && a.reserved == b.reserved;
            });
        // The options palette is overwritten when a global table is written; without one the flag
        // leaves it as the caller set it.
        EXPECT_EQ(copied, global);
        ReadGif gif = ReadGifFile(files.get("out.gif"));
        if (global) {
            // The whole array is copied, but the table in the file has just the four entries that
            // 2 bits need. They equal the page palette, so no local table follows.
            EXPECT_EQ(gif.globalTable, Triples(TestPalette(4)));
            EXPECT_TRUE(gif.images[0].localTable.empty());
        }
    }
}
