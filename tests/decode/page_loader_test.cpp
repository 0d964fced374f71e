// fltLoad through the fake host: what reaches the row callback and the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "frame/kernel_library.h"
#include "frame/stream_reader.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/load_fixtures.h"

namespace {

// 3 is present in every delivery, 4 marks picture row 0 and 8 the last delivery. A page of one row
// therefore gets 3 + 4 + 8 = 15.
int32_t ExpectedFlags(int32_t rowNumber, bool last) { return 3 | (rowNumber == 0 ? 4 : 0) | (last ? 8 : 0); }

// Every stream closed, the bitmap's storage given back and its access ended.
void ExpectReleased(const MemoryFiles& files, const HostBitmap& bitmap) {
    EXPECT_EQ(files.openHandles(), 0);
    EXPECT_EQ(PixkernLiveBitmapStorage(), 0);
    EXPECT_EQ(PixkernBitmapAccessDepth(&bitmap.descriptor), 0);
}

// Plain pages top to bottom; interlaced pages in stored order with loadDirect,
// else collected and then delivered top to bottom. The last delivery carries
// flag 8 whatever its row.
TEST(PageLoader, RowOrderAndFlags) {
    struct OrderCase {
        bool interlaced;
        bool loadDirect;
    };
    // The two plain cases must behave alike: loadDirect changes the order only for interlaced
    // pages.
    const OrderCase cases[] = {{false, false}, {false, true}, {true, true}, {true, false}};
    for (const OrderCase& c : cases) {
        // Small heights leave some interlace passes empty: up to height 4 there is no row for the
        // pass that starts at row 4. Height 17 gives the first pass three rows, 0, 8 and 16.
        for (int height = 1; height <= 17; ++height) {
            SCOPED_TRACE(testing::Message() << "interlaced " << c.interlaced << ", loadDirect " << c.loadDirect
                                            << ", height " << height);
            const int width = 3;
            Bytes pixels = PatternPixels(width, height, 256);
            MemoryFiles files;
            files.put("page.gif", OnePageFile(width, height, pixels, c.interlaced));
            HostFile file(files);
            ASSERT_EQ(file.describe(1), FLT_OK);
            HostBitmap bitmap(width, height, 8);
            PageLoad load(file, bitmap, c.loadDirect);
            ASSERT_EQ(load.run(), FLT_OK);

            std::vector<int> order;
            // Only an interlaced page loaded directly arrives out of picture order; the other
            // three cases count up from 0.
            if (c.interlaced && c.loadDirect) order = InterlacedRowOrder(height);
            else for (int r = 0; r < height; ++r) order.push_back(r);
            ASSERT_EQ(load.rows.size(), order.size());
            for (size_t i = 0; i < order.size(); ++i) {
                EXPECT_EQ(load.rows[i].rowNumber, order[i]);
                // The last delivery is judged by position, not by row number. At height 4 the
                // stored order is 0, 2, 1, 3, and the flag belongs to the entry at index 3.
                EXPECT_EQ(load.rows[i].flags, ExpectedFlags(order[i], i + 1 == order.size()));
                // The rows were stored through InterlacePixels, so comparing each with its picture
                // row also shows that the row number matches the content.
                EXPECT_EQ(DeliveredPixels(load, width)[i], PixelRow(pixels, width, order[i]));
            }
            ExpectReleased(files, bitmap);
        }
    }
}

// The order and flags are written out by hand here, so the expectation does not rest on
// InterlacedRowOrder. The passes are 0 and 8, then 4, then 2 and 6, then the odd rows. Row 0 has
// flags 3 + 4 = 7 and the final row 9 has 3 + 8 = 11.
TEST(PageLoader, TenRowInterlacedPageInStoredOrder) {
    MemoryFiles files;
    files.put("page.gif", OnePageFile(2, 10, PatternPixels(2, 10, 256), true));
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    HostBitmap bitmap(2, 10, 8);
    PageLoad load(file, bitmap, true);
    ASSERT_EQ(load.run(), FLT_OK);
    std::vector<int32_t> rows, flags;
    for (const DeliveredRow& row : load.rows) {
        rows.push_back(row.rowNumber);
        flags.push_back(row.flags);
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    EXPECT_EQ(flags, (std::vector<int32_t>{7, 3, 3, 3, 3, 3, 3, 3, 3, 11}));
}

// A result other than 1 stops the load and is its result; 2 goes on while an
// interlaced page is delivered in stored order. The data's end is still
// recorded for the next description.
TEST(PageLoader, RowCallbackResults) {
    struct CallbackCase {
        const char* name;
        bool interlaced;
        bool loadDirect;
        // Counted from 0, so stopping at delivery 2 means that three rows have reached the
        // callback.
        int32_t stopAtDelivery;
        int32_t stopResult;
        // What the load itself must return. It equals stopResult except where 2 is taken as a
        // request to go on.
        int32_t result;
        // Includes the delivery that was answered with stopResult: stopAtDelivery + 1 when the
        // load stops, and all 10 rows when it goes on.
        size_t deliveries;
    };
    const CallbackCase cases[] = {
        {"0 on row 2", false, false, 2, 0, 0, 3},
        {"2 on a plain page", false, true, 1, 2, 2, 2},
        {"2 while interlaced in stored order", true, true, 3, 2, FLT_OK, 10},
        {"a failure while interlaced in stored order", true, true, 3, -5, -5, 4},
        {"2 while collected rows are delivered", true, false, 3, 2, 2, 4},
        {"0 on the first collected row", true, false, 0, 0, 0, 1},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        Bytes bytes = OnePageFile(4, 10, PatternPixels(4, 10, 256), c.interlaced);
        files.put("page.gif", bytes);
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(4, 10, 8);
        PageLoad load(file, bitmap, c.loadDirect);
        load.stopAtDelivery = c.stopAtDelivery;
        load.stopResult = c.stopResult;
        EXPECT_EQ(load.run(), c.result);
        EXPECT_EQ(load.rows.size(), c.deliveries);
        // The trailer is the file's last byte, hence size - 1. This must hold even when the
        // callback stopped the load after one row, because the next description starts from there.
        EXPECT_EQ(ResumeOffset(file), static_cast<int32_t>(bytes.size()) - 1);
        ExpectReleased(files, bitmap);
    }
}

// Without any colour table the page gets 2^bitsPerPixel greys from black to
// white.
TEST(PageLoader, GreyPaletteWithoutColourTables) {
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        int entries = 1 << bits;
        MemoryFiles files;
        Bytes pixels = PatternPixels(4, 2, entries);
        // GIF's minimum code size is 2 even for two-colour images, so one-bit pixels are stored
        // with 2. The screen is written without a table, which leaves the palette to the loader.
        files.put("page.gif", GifBuilder().header().screen(4, 2).image(4, 2, pixels, bits < 2 ? 2 : bits).trailer().build());
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        // The bitmap's depth, not the code size in the file, decides the number of greys: at depth
        // 1 there are two entries although the code size is 2.
        HostBitmap bitmap(4, 2, bits);
        PageLoad load(file, bitmap);
        ASSERT_EQ(load.run(), FLT_OK);
        EXPECT_EQ(bitmap.descriptor.colorCount, entries);
        for (int i = 0; i < entries; ++i) {
            // Integer division rounds down, and the ends are exactly 0 and 255. Two bits give 0,
            // 85, 170, 255; three bits give 255 / 7 = 36 for entry 1. entries is at least 2, so
            // the divisor is never 0.
            uint8_t grey = static_cast<uint8_t>(255 * i / (entries - 1));
            const PaletteEntry& entry = bitmap.descriptor.hostPalette[i];
            EXPECT_EQ(entry.red, grey);
            EXPECT_EQ(entry.green, grey);
            EXPECT_EQ(entry.blue, grey);
        }
        // One value stated outright, 255 / 15 = 17, as a check that does not use the formula
        // above.
        if (bits == 4) {
            EXPECT_EQ(bitmap.descriptor.hostPalette[1].red, 17);
        }
    }
}

TEST(PageLoader, GraphicControlExtension) {
    struct ControlCase {
        const char* name;
        uint8_t packed;
        uint16_t delay;
        uint8_t transparentIndex;
        int tableEntries;
        uint32_t hostFlags;
        uint32_t flags;
        uint32_t transparentColor;
        uint32_t delayMs;
        int32_t disposal;
        int32_t colorCount;
    };
    // A transparent index beyond the table keeps its value; the palette grows
    // to the smallest power of two that holds it.
    const ControlCase cases[] = {
        {"delay 7", 0x01, 7, 5, 16, 0, 0x80, 0x01000005, 70, 0, 16},
        {"transparent index beyond 16 colours", 0x01, 5, 20, 16, 0, 0x80, 0x01000014, 50, 0, 32},
        {"index 200, transparency set", 0x01, 0, 200, 16, 0, 0x80, 0x010000C8, 0, 0, 256},
        {"index 200, transparency clear", 0x00, 0, 200, 16, 0, 0x00, 0x010000C8, 0, 0, 16},
        {"user input, disposal 2, host bits kept", 0x0A, 100, 0, 256, 0x81, 0x41, 0x01000000, 1000, 2, 256},
        {"disposal 7, longest delay", 0x1C, 65535, 255, 256, 0x40, 0x00, 0x010000FF, 655350, 7, 256},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        files.put("page.gif", GifBuilder()
                                  .header()
                                  .screen(2, 2, c.tableEntries)
                                  .colorTable(c.tableEntries)
                                  .graphicControl(c.packed, c.delay, c.transparentIndex)
                                  .image(2, 2, Bytes{0, 1, 1, 0})
                                  .trailer()
                                  .build());
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(2, 2, 8);
        bitmap.descriptor.bitmapFlags = c.hostFlags;
        PageLoad load(file, bitmap);
        ASSERT_EQ(load.run(), FLT_OK);
        EXPECT_EQ(bitmap.descriptor.bitmapFlags, c.flags);
        EXPECT_EQ(bitmap.descriptor.transparentColor, c.transparentColor);
        EXPECT_EQ(bitmap.descriptor.delay, c.delayMs);
        EXPECT_EQ(bitmap.descriptor.disposal, c.disposal);
        EXPECT_EQ(bitmap.descriptor.colorCount, c.colorCount);
    }
}

// A host that follows the description of a page whose transparent index is
// the entry just past its table (as gifsicle and ImageMagick write them): a
// bitmap at the described depth gets the index in every see-through pixel,
// the table padded with black up to that depth, and colour 0 stays opaque.
TEST(PageLoader, TransparentIndexBeyondTheTableKeepsItsValue) {
    const std::vector<Rgb> table = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250}};
    MemoryFiles files;
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(4, 1, 4)
                              .colorTable(table)
                              .graphicControl(0x09, 0, 4)
                              .image(4, 1, Bytes{0, 4, 1, 4}, 3)
                              .trailer()
                              .build());
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    ASSERT_EQ(file.info.bitsPerPixel, 3);
    HostBitmap bitmap(4, 1, file.info.bitsPerPixel);
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(bitmap.descriptor.transparentColor, 0x01000004u);
    EXPECT_EQ(bitmap.descriptor.bitmapFlags & BITMAP_TRANSPARENT, BITMAP_TRANSPARENT);
    EXPECT_EQ(bitmap.descriptor.disposal, 2);
    ASSERT_EQ(bitmap.descriptor.colorCount, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const PaletteEntry& entry = bitmap.descriptor.hostPalette[i];
        Rgb expected = i < 4 ? table[i] : Rgb{0, 0, 0};
        EXPECT_EQ(entry.red, expected.red);
        EXPECT_EQ(entry.green, expected.green);
        EXPECT_EQ(entry.blue, expected.blue);
    }
    // 0, 4, 1, 4 at three bits a pixel: 000 100 001 100.
    ASSERT_EQ(load.rows.size(), 1u);
    EXPECT_EQ(load.rows[0].bytes[0], 0x10);
    EXPECT_EQ(load.rows[0].bytes[1] & 0xF0, 0xC0);
}

TEST(PageLoader, PageWithoutGraphicControlKeepsTheHostsAttributes) {
    MemoryFiles files;
    files.put("page.gif", OnePageFile(2, 2, Bytes{0, 1, 1, 0}));
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    HostBitmap bitmap(2, 2, 8);
    // 0xC2 contains both bits that an extension would set or clear, 0x80 and 0x40. Along with the
    // nonzero values below, any write by the load would show.
    bitmap.descriptor.bitmapFlags = 0xC2;
    bitmap.descriptor.transparentColor = 0x00123456;
    bitmap.descriptor.delay = 33;
    bitmap.descriptor.disposal = 5;
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(bitmap.descriptor.bitmapFlags, 0xC2u);
    EXPECT_EQ(bitmap.descriptor.transparentColor, 0x00123456u);
    EXPECT_EQ(bitmap.descriptor.delay, 33u);
    EXPECT_EQ(bitmap.descriptor.disposal, 5);
}

// The local table wins over the global one; left and top are signed; the
// fixed fields are written whatever the host had there.
TEST(PageLoader, PaletteAndPosition) {
    // Four entries against the global table's 256, so colorCount alone already tells which table
    // was used.
    std::vector<Rgb> local = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    MemoryFiles files;
    // 0xFFFE and 0x8000 read as signed 16-bit numbers are -2 and -32768. In the flags 0x81 the top
    // bit announces a local table and the low bits, 1, give its size as 2 to the power of 1 + 1,
    // which is 4 entries.
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(8, 8, 256)
                              .colorTable(256)
                              .imageDescriptorFlags(0xFFFE, 0x8000, 2, 1, 0x81)
                              .colorTable(local)
                              .imageData(2, LiteralCodeStream(2, Bytes{3, 2}))
                              .trailer()
                              .build());
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    HostBitmap bitmap(2, 1, 8);
    // This and the next value differ from what the load has to write, 1 and 0, so leaving the
    // fields alone would fail the test.
    bitmap.descriptor.rowOrder = 4;
    bitmap.descriptor.clearedOnLoad = 7;
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(bitmap.descriptor.colorCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bitmap.descriptor.hostPalette[i].red, local[i].red);
        EXPECT_EQ(bitmap.descriptor.hostPalette[i].green, local[i].green);
        EXPECT_EQ(bitmap.descriptor.hostPalette[i].blue, local[i].blue);
    }
    EXPECT_EQ(bitmap.descriptor.left, -2);
    EXPECT_EQ(bitmap.descriptor.top, -32768);
    EXPECT_EQ(bitmap.descriptor.rowOrder, 1);
    EXPECT_EQ(bitmap.descriptor.clearedOnLoad, 0);
    EXPECT_EQ(DeliveredPixels(load, 2)[0], (Bytes{3, 2}));
}

// Rows reach the host packed to the bitmap's depth: the kernel's ConvertRow
// gives back the page's indices.
TEST(PageLoader, PacksRowsToTheBitmapsDepth) {
    std::mt19937 random(11);
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        // A width of 13 does not fill whole bytes at the smaller depths: at 1 bit a row takes two
        // bytes, with three bits left over.
        const int width = 13, height = 3;
        Bytes pixels(width * height);
        // The mask keeps the indices within the depth, for example 0 to 7 at 3 bits, so packing
        // loses nothing.
        for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(random() & ((1u << bits) - 1));
        MemoryFiles files;
        files.put("page.gif", OnePageFile(width, height, pixels, false, bits < 2 ? 2 : bits));
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(width, height, bits);
        PageLoad load(file, bitmap);
        ASSERT_EQ(load.run(), FLT_OK);
        ASSERT_EQ(load.rows.size(), 3u);
        for (int r = 0; r < height; ++r) {
            Bytes row = load.rows[r].bytes;
            // ConvertRow widens the row in place to one byte a pixel, so the buffer needs room for
            // width bytes first. The size then also fits the comparison with PixelRow.
            row.resize(width);
            ASSERT_EQ(ConvertRow(row.data(), width, bits, 8, 1, 1, nullptr, nullptr), 1);
            EXPECT_EQ(row, PixelRow(pixels, width, r));
        }
    }
}

// A host whose rows are wider than four bytes a pixel: the row handed on with
// its bytesPerLine holds the pixels and zeros after them, directly and
// through the bitmap's storage.
TEST(PageLoader, RowsAsWideAsTheHostsBytesPerLine) {
    // Four bytes a pixel would be 12 for this width, so 40 goes well past it.
    const int width = 3, height = 3, bytesPerLine = 40;
    Bytes pixels = PatternPixels(width, height, 256);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        MemoryFiles files;
        files.put("page.gif", OnePageFile(width, height, pixels, interlaced));
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(width, height, 8);
        // Must be changed before the load runs, because the load takes the row length from the
        // descriptor.
        bitmap.descriptor.bytesPerLine = bytesPerLine;
        PageLoad load(file, bitmap);
        ASSERT_EQ(load.run(), FLT_OK);
        ASSERT_EQ(load.rows.size(), 3u);
        for (int r = 0; r < height; ++r) {
            Bytes expected = PixelRow(pixels, width, r);
            // Three pixels followed by 37 zeros. The comparison covers the full 40 bytes, so
            // leftovers in the padding would be noticed.
            expected.resize(bytesPerLine, 0);
            EXPECT_EQ(load.rows[r].bytes, expected);
        }
    }
}

// Data that ends early: the rows decoded before are delivered, then the
// failure is the load's result.
TEST(PageLoader, DataThatEndsEarly) {
    const int width = 4, height = 4;
    Bytes pixels = PatternPixels(width, height, 256);
    // Ends right after the image descriptor, so each case can add its own image data.
    Bytes head = GifBuilder().header().screen(width, height, 256).colorTable(256).imageDescriptor(0, 0, width, height).build();

    // Cut inside the third of six sub-blocks, after the first row's codes.
    Bytes cut = GifBuilder().bytes(head).imageData(8, LiteralCodeStream(8, pixels), 4).build();
    // Keeps the code size byte, two whole sub-blocks of a length byte and four data bytes, and
    // three bytes of the third: its length and two of its four data bytes.
    cut.resize(head.size() + 1 + 5 + 5 + 3);
    // Only the first row's pixels before the end code.
    Bytes shortData =
        GifBuilder().bytes(head).imageData(8, LiteralCodeStream(8, PixelRow(pixels, width, 0))).trailer().build();

    struct EarlyCase {
        const char* name;
        Bytes file;
        size_t deliveries;
    };
    // The end code case has one delivery more, because the row under way when the code arrives is
    // still handed on. Rows 2 and 3 are then missing, so the result is a read error in both cases.
    const EarlyCase cases[] = {{"stream cut inside the data", cut, 1}, {"end code after the first row", shortData, 2}};
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        files.put("page.gif", c.file);
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        // Taken after describe, so the parse state that the cache keeps is counted both before and
        // after the load.
        int32_t blocks = PixkernLiveBlocks();
        HostBitmap bitmap(width, height, 8);
        PageLoad load(file, bitmap);
        EXPECT_EQ(load.run(), FLT_ERR_READ);
        ASSERT_EQ(load.rows.size(), c.deliveries);
        EXPECT_EQ(DeliveredPixels(load, width)[0], PixelRow(pixels, width, 0));
        // The row that the end code cut short keeps what the buffer held.
        if (c.deliveries == 2) {
            // Nothing was decoded for row 1, and the buffer is not cleared between rows, so row 0
            // appears a second time.
            EXPECT_EQ(DeliveredPixels(load, width)[1], PixelRow(pixels, width, 0));
        }
        EXPECT_EQ(PixkernLiveBlocks(), blocks);
        ExpectReleased(files, bitmap);
    }
}

// The row buffer starts zeroed: a first row that the end code cuts short
// never hands the host bytes it was not given, whatever the block held.
TEST(PageLoader, FirstRowCutShortIsZeroFilled) {
    const int width = 8;
    MemoryFiles files;
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(width, 1, 256)
                              .colorTable(256)
                              .imageDescriptor(0, 0, width, 1)
                              .imageData(8, LiteralCodeStream(8, Bytes{7, 8, 9}))
                              .trailer()
                              .build());
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    // Blocks of the row buffer's size, left full of 0xAA for the next ones.
    void* used[8];
    // All eight blocks are held at the same time, which makes them distinct. Freeing each one
    // inside the loop could hand out the same block again and again and dirty only that one.
    for (void*& block : used) {
        block = KernAlloc(4 * width);
        std::memset(block, 0xAA, 4 * width);
    }
    for (void* block : used) KernFree(block);
    HostBitmap bitmap(width, 1, 8);
    PageLoad load(file, bitmap);
    // Only three of eight pixels were decoded, yet the result is FLT_OK, because the row cut short
    // is the page's last. In DataThatEndsEarly whole rows are missing after it, and the load
    // fails.
    ASSERT_EQ(load.run(), FLT_OK);
    ASSERT_EQ(load.rows.size(), 1u);
    // Without the clearing, the five bytes after 7, 8, 9 could come out as the 0xAA written above.
    EXPECT_EQ(load.rows[0].bytes, (Bytes{7, 8, 9, 0, 0, 0, 0, 0}));
}

// The code size is not judged when the page is described, so describe succeeds in both cases and
// only the load can refuse it.
TEST(PageLoader, MinimumCodeSize) {
    Bytes pixels = PatternPixels(5, 3, 256);
    struct CodeSizeCase {
        int minCodeSize;
        int32_t result;
        size_t deliveries;
    };
    // Codes start one bit wider than the minimum code size, and GIF codes have at most 12 bits. 11
    // is therefore the largest size that works, while 12 would need 13-bit codes.
    const CodeSizeCase cases[] = {{11, FLT_OK, 3}, {12, FLT_ERR_FORMAT, 0}};
    for (const CodeSizeCase& c : cases) {
        SCOPED_TRACE(c.minCodeSize);
        MemoryFiles files;
        // For the refused size the data is mere filler, since the load ends before any code is
        // decoded.
        Bytes data = c.minCodeSize <= 11 ? LiteralCodeStream(c.minCodeSize, pixels) : Bytes{0, 0, 0};
        files.put("page.gif", GifBuilder()
                                  .header()
                                  .screen(5, 3, 256)
                                  .colorTable(256)
                                  .imageDescriptor(0, 0, 5, 3)
                                  .imageData(c.minCodeSize, data)
                                  .trailer()
                                  .build());
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        int32_t blocks = PixkernLiveBlocks();
        HostBitmap bitmap(5, 3, 8);
        PageLoad load(file, bitmap);
        EXPECT_EQ(load.run(), c.result);
        ASSERT_EQ(load.rows.size(), c.deliveries);
        for (size_t r = 0; r < c.deliveries; ++r) {
            EXPECT_EQ(DeliveredPixels(load, 5)[r], PixelRow(pixels, 5, static_cast<int>(r)));
        }
        // The refused code size must give back whatever the load had allocated by then, just as a
        // full decode does.
        EXPECT_EQ(PixkernLiveBlocks(), blocks);
        ExpectReleased(files, bitmap);
    }
}

// Bits per pixel outside 1 to 8 cannot be packed nor given a grey palette:
// the load fails before it opens the file.
TEST(PageLoader, BitsPerPixelOutsideOneToEight) {
    // 0 and 9 are the nearest values outside the range; 16 and -1 lie further out on either side.
    for (int32_t bits : {0, 9, 16, -1}) {
        SCOPED_TRACE(bits);
        MemoryFiles files;
        files.put("page.gif", GifBuilder().header().screen(2, 1).image(2, 1, Bytes{0, 1}, 2).trailer().build());
        // The page is not described first, so the load would have to open the file itself. The
        // open count of 0 below then shows that the depth is checked before the stream is touched.
        HostFile file(files);
        HostBitmap bitmap(2, 1, 8);
        // Set directly in the descriptor, because the bitmap is constructed with a valid depth.
        bitmap.descriptor.bitsPerPixel = bits;
        PageLoad load(file, bitmap);
        EXPECT_EQ(load.run(), FLT_ERR_BPP);
        EXPECT_TRUE(load.rows.empty());
        EXPECT_EQ(files.count(StreamOp::Open), 0);
        EXPECT_EQ(bitmap.descriptor.colorCount, 0);
    }
}

// A seek that does not land where it was asked fails the load instead of
// decoding whatever stands there.
TEST(PageLoader, SeekThatDoesNotLand) {
    // A long comment in front, so that the load seeks to the page rather
    // than read through to it.
    Bytes gif = GifBuilder()
                    .header()
                    .screen(2, 1, 4)
                    .colorTable(4)
                    .comment(std::string(6000, 'c'))
                    .graphicControl(0x04, 10, 0)
                    .image(2, 1, Bytes{0, 1}, 2)
                    .trailer()
                    .build();
    int32_t seeks = 0;
    {
        MemoryFiles files;
        files.put("page.gif", gif);
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(2, 1, 8);
        PageLoad load(file, bitmap);
        files.clearLog();
        ASSERT_EQ(load.run(), FLT_OK);
        seeks = files.count(StreamOp::Seek);
    }
    ASSERT_GE(seeks, 1);
    for (int32_t nth = 1; nth <= seeks; ++nth) {
        SCOPED_TRACE(nth);
        MemoryFiles files;
        files.put("page.gif", gif);
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(2, 1, 8);
        PageLoad load(file, bitmap);
        files.planFault(StreamFault{StreamOp::Seek, false, nth, 13});
        EXPECT_EQ(load.run(), FLT_ERR_READ);
        EXPECT_TRUE(load.rows.empty());
        ExpectReleased(files, bitmap);
    }
}

// Without a cached state the load walks to the page the options ask for.
TEST(PageLoader, WalksWhenNoStateIsCached) {
    // Modulo 7 sets the second page apart from the first: its row 1 is 6, 2, 5, where the first
    // page has 6, 9, 12.
    Bytes first = PatternPixels(3, 2, 256), second = PatternPixels(3, 2, 7);
    MemoryFiles files;
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(3, 2, 256)
                              .colorTable(256)
                              .image(3, 2, first)
                              .graphicControl(0x00, 9, 0)
                              .image(3, 2, second)
                              .trailer()
                              .build());
    HostFile file(files);
    // The page is asked for in the options and in the cache, and describe is left out so that the
    // cache holds no parse state.
    file.options.pageNumber = 2;
    file.cache.requestedPage = 2;
    HostBitmap bitmap(3, 2, 8);
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    ASSERT_EQ(load.rows.size(), 2u);
    EXPECT_EQ(DeliveredPixels(load, 3)[1], PixelRow(second, 3, 1));
    // Comes from the extension in front of the second image, 9 hundredths of a second. The walk
    // must remember that extension along with the image.
    EXPECT_EQ(bitmap.descriptor.delay, 90u);
    // Nothing was described beforehand, so this number was filled in by the load's own walk.
    EXPECT_EQ(file.info.pageNumber, 2);
    EXPECT_EQ(ResumeOffset(file), static_cast<int32_t>(files.get("page.gif").size()) - 1);
    // The load opens the file itself, for reading only.
    ASSERT_FALSE(files.log().empty());
    EXPECT_EQ(files.log()[0].op, StreamOp::Open);
    EXPECT_EQ(files.log()[0].argument, STREAM_MODE_READ);
    EXPECT_EQ(files.log()[0].origin, STREAM_PERMIT_READ);
}

TEST(PageLoader, RequestsThatCannotBeServed) {
    MemoryFiles files;
    files.put("page.gif", OnePageFile(2, 1, Bytes{0, 1}));
    // Fourteen bytes are enough for a GIF header and screen descriptor, which take 13, so the file
    // is refused for its content and not for being short.
    files.put("text.txt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'});
    struct RequestCase {
        const char* name;
        const char* fileName;
        bool withCache;
        int32_t result;
    };
    const RequestCase cases[] = {
        {"no such file", "missing.gif", true, FLT_ERR_OPEN},
        {"not a GIF stream", "text.txt", true, FLT_ERR_FORMAT},
        {"no read cache", "page.gif", false, FLT_ERR_PARAM},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostFile file(files, c.fileName);
        HostBitmap bitmap(2, 1, 8);
        PageLoad load(file, bitmap);
        // Taken away after PageLoad has been constructed and before it runs, so the rest of the
        // request stays valid.
        if (!c.withCache) load.request.readCache = nullptr;
        EXPECT_EQ(load.run(), c.result);
        EXPECT_TRUE(load.rows.empty());
        // A refused request must not leave a parse state in the cache, where a later call would
        // take it for a page already found.
        EXPECT_EQ(file.cache.streamState, nullptr);
        EXPECT_EQ(files.openHandles(), 0);
    }
}

// A plain-text page has its palette, position and fixed fields before it is
// drawn; whatever the drawing gives, the stream is closed and nothing is held.
TEST(PageLoader, PlainTextPageIsHandedOnAfterItsAttributes) {
    MemoryFiles files;
    // The grid of 16 x 16 pixels with cells of 8 x 16 has room for exactly the two characters of
    // the text.
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(16, 16, 4)
                              .colorTable(4)
                              .plainText(3, 4, 16, 16, 8, 16, 1, 0, "Hi")
                              .trailer()
                              .build());
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    int32_t blocks = PixkernLiveBlocks();
    HostBitmap bitmap(16, 16, 8);
    bitmap.descriptor.rowOrder = 4;
    PageLoad load(file, bitmap);
    // The result is dropped on purpose: the checks below have to hold whether or not the text
    // could be drawn.
    load.run();
    EXPECT_EQ(bitmap.descriptor.colorCount, 4);
    EXPECT_EQ(bitmap.descriptor.left, 3);
    EXPECT_EQ(bitmap.descriptor.top, 4);
    EXPECT_EQ(bitmap.descriptor.rowOrder, 1);
    EXPECT_EQ(PixkernLiveBlocks(), blocks);
    ExpectReleased(files, bitmap);
}

// A wide page reads its stream through a smaller buffer, so that the load
// stays below 160 KiB where the code table, the pixel stack and the row
// leave room for 4 KiB of it; beyond that the buffer is 4 KiB.
TEST(PageLoader, WidePagesStayBelow160KiB) {
    const uint32_t limit = 160 * 1024, blocks = 32768 + 65536;
    for (int width : {6000, 9000, 14000, 15000, 17000}) {
        SCOPED_TRACE(width);
        const int height = 3;
        Bytes pixels = PatternPixels(width, height, 256);
        MemoryFiles files;
        files.put("page.gif", OnePageFile(width, height, pixels, false));
        HostFile file(files);
        ASSERT_EQ(file.describe(1), FLT_OK);
        HostBitmap bitmap(width, height, 8);
        PageLoad load(file, bitmap);
        uint32_t before = PixkernLiveBytes();
        PixkernResetPeakBytes();
        ASSERT_EQ(load.run(), FLT_OK);
        // The load's peak, with the page's cached state that it keeps.
        uint32_t used = PixkernPeakBytes() - before + GIF_STREAM_STATE_BYTES;
        uint32_t least = blocks + 4u * width + 4096;
        EXPECT_LE(used, least <= limit ? limit : least + GIF_STREAM_STATE_BYTES);
        ASSERT_EQ(load.rows.size(), static_cast<size_t>(height));
        EXPECT_EQ(DeliveredPixels(load, width)[2], PixelRow(pixels, width, 2));
    }
}

// The plug-in's own memory stays at one row beside the stream's buffer, the
// code table and the pixel stack, also for an interlaced page collected in
// the bitmap.
TEST(PageLoader, MemoryStaysBoundedByOneRow) {
    const int width = 600, height = 400;
    MemoryFiles files;
    files.put("page.gif", OnePageFile(width, height, PatternPixels(width, height, 256), true));
    HostFile file(files);
    ASSERT_EQ(file.describe(1), FLT_OK);
    for (bool loadDirect : {true, false}) {
        HostBitmap bitmap(width, height, 8);
        PageLoad load(file, bitmap, loadDirect);
        uint32_t before = PixkernLiveBytes();
        PixkernResetPeakBytes();
        ASSERT_EQ(load.run(), FLT_OK);
        EXPECT_EQ(load.rows.size(), static_cast<size_t>(height));
        EXPECT_LE(PixkernPeakBytes() - before, STREAM_BUFFER_BYTES + 32768u + 65536u + 4u * width);
    }
}

}  // namespace
