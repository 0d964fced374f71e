// Plain-text pages through fltLoad: the layout of the text in the grid's
// cells, the rows as palette indices packed to the bitmap's depth, the resume
// point for the next page, and every failure of the page's allocations and
// reads. On Windows the cells are drawn by GDI.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"

namespace {

const int FOREGROUND = 5;
const int BACKGROUND = 2;

struct Grid {
    int width = 64;
    int height = 16;
    int cellWidth = 8;
    int cellHeight = 16;
};

// A file whose page 1 is the plain-text extension and page 2 an image;
// textEnd receives the offset just after the text.
Bytes TextFile(const Grid& grid, const std::string& text, size_t* textEnd = nullptr) {
    GifBuilder gif;
    gif.header()
        .screen(grid.width > 0 ? grid.width : 1, 16, 16)
        .colorTable(16)
        .plainText(0, 0, grid.width, grid.height, grid.cellWidth, grid.cellHeight, FOREGROUND, BACKGROUND, text);
    if (textEnd != nullptr) *textEnd = gif.size();
    return gif.image(2, 2, Bytes{1, 2, 3, 4}, 4).trailer().build();
}

// Loads page 1 through fltLoad after describing it, as a host does, into a
// bitmap of the described size.
class TextLoad {
public:
    explicit TextLoad(const Bytes& gif, int32_t bitsPerPixel = 8) : bitsPerPixel_(bitsPerPixel) {
        files.put("page.gif", gif);
        // The thread's settings record is made before anything is counted.
        file.describe(1);
        file.dropState();
    }

    int32_t run() {
        if (file.describe(1) != FLT_OK) return -1000;
        int32_t height = bitmapHeight > 0 ? bitmapHeight : file.info.height;
        bitmap = std::make_unique<HostBitmap>(file.info.width, height, bitsPerPixel_);
        load = std::make_unique<PageLoad>(file, *bitmap);
        load->stopAtDelivery = stopAtDelivery;
        load->stopResult = stopResult;
        files.clearLog();
        return load->run();
    }

    const std::vector<DeliveredRow>& rows() const { return load->rows; }

    // The page's pixels, one index a byte (8-bit loads).
    std::vector<Bytes> pixels() const {
        std::vector<Bytes> out;
        for (const DeliveredRow& row : rows()) out.emplace_back(row.bytes.begin(), row.bytes.begin() + file.info.width);
        return out;
    }

    // The load opened its stream once and closed it.
    void expectClosed() const {
        EXPECT_EQ(files.openHandles(), 0);
        EXPECT_EQ(files.count(StreamOp::Open), 1);
        EXPECT_EQ(files.count(StreamOp::Close), 1);
    }

    MemoryFiles files;
    HostFile file{files};
    std::unique_ptr<HostBitmap> bitmap;
    std::unique_ptr<PageLoad> load;
    int32_t stopAtDelivery = -1;
    int32_t stopResult = 0;
    int32_t bitmapHeight = 0;  // 0: the described height

private:
    int32_t bitsPerPixel_;
};

// Indices packed pixel after pixel from the most significant bit of byte 0.
Bytes PackIndices(const Bytes& indices, int width, int bits) {
    Bytes packed((width * bits + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
        for (int b = 0; b < bits; ++b) {
            int bit = x * bits + b;
            if ((indices[x] >> (bits - 1 - b)) & 1) packed[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
    }
    return packed;
}

// The pixels of one cell, row after row.
Bytes CellImage(const std::vector<Bytes>& pixels, int column, int row, int cellWidth, int cellHeight) {
    Bytes cell;
    for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
        cell.insert(cell.end(), pixels[y].begin() + column * cellWidth, pixels[y].begin() + (column + 1) * cellWidth);
    }
    return cell;
}

bool AllBackground(const Bytes& pixels) {
    for (uint8_t pixel : pixels) {
        if (pixel != BACKGROUND) return false;
    }
    return true;
}

std::vector<Bytes> Render(const Grid& grid, const std::string& text) {
    TextLoad load(TextFile(grid, text));
    EXPECT_EQ(load.run(), FLT_OK);
    return load.pixels();
}

TEST(PlainTextPage, FiveCharactersFillTheFirstFiveCells) {
    TextLoad load(TextFile(Grid{}, "HELLO"));
    ASSERT_EQ(load.run(), FLT_OK);
    ASSERT_EQ(load.rows().size(), 16u);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(load.rows()[r].rowNumber, r);
        int flags = ROW_FLAG_DATA | (r == 0 ? ROW_FLAG_FIRST : 0) | (r == 15 ? ROW_FLAG_LAST : 0);
        EXPECT_EQ(load.rows()[r].flags, flags);
        for (uint8_t pixel : load.rows()[r].bytes) EXPECT_TRUE(pixel == FOREGROUND || pixel == BACKGROUND);
    }
    std::vector<Bytes> pixels = load.pixels();
    for (int column = 0; column < 5; ++column) EXPECT_FALSE(AllBackground(CellImage(pixels, column, 0, 8, 16)));
    for (int column = 5; column < 8; ++column) EXPECT_TRUE(AllBackground(CellImage(pixels, column, 0, 8, 16)));
    EXPECT_EQ(CellImage(pixels, 2, 0, 8, 16), CellImage(pixels, 3, 0, 8, 16)) << "L and L";
    EXPECT_NE(CellImage(pixels, 0, 0, 8, 16), CellImage(pixels, 1, 0, 8, 16)) << "H and E";
}

TEST(PlainTextPage, TextFillsRowsOfCellsInOrder) {
    Grid grid{32, 32, 8, 16};  // four cells a row, two rows
    std::vector<Bytes> wrapped = Render(grid, "ABCDEF");
    std::vector<Bytes> firstRow = Render(Grid{32, 16, 8, 16}, "ABCD");
    std::vector<Bytes> secondRow = Render(Grid{32, 16, 8, 16}, "EF");
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(wrapped[y], firstRow[y]);
        EXPECT_EQ(wrapped[16 + y], secondRow[y]);
    }
}

// Pairs of texts that must render alike.
struct SameCase {
    const char* name;
    Grid grid;
    std::string text;
    std::string drawnAs;
};

TEST(PlainTextPage, TextsThatRenderAlike) {
    std::vector<SameCase> cases = {
        {"text beyond the last cell is not drawn", Grid{}, "ABCDEFGHIJKL", "ABCDEFGH"},
        {"a line feed is drawn as a space", Grid{}, "A\nB", "A B"},
        {"control bytes and bytes above 0xF7 are spaces", Grid{}, std::string("\x01\x1F\xF8\xFF", 4) + "Z",
         "    Z"},
        {"a cell cut by the grid's right edge stays blank", Grid{60, 16, 8, 16}, "ABCDEFGH", "ABCDEFG"},
        {"a row of cells cut by the bottom edge stays blank", Grid{64, 20, 8, 16}, "ABCDEFGH\xDB\xDB", "ABCDEFGH"},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.grid, c.text), Render(c.grid, c.drawnAs));
    }
    std::vector<Bytes> cut = Render(Grid{60, 16, 8, 16}, "ABCDEFGH");
    for (const Bytes& row : cut) EXPECT_TRUE(AllBackground(Bytes(row.begin() + 56, row.end())));
}

// The drawing surface pads its rows to 16 pixels; a grid 20 pixels wide
// shows the same two cells as one 32 pixels wide.
TEST(PlainTextPage, RowsOfTheSurfaceArePaddedTo16Pixels) {
    std::vector<Bytes> narrow = Render(Grid{20, 16, 8, 16}, "AB");
    std::vector<Bytes> wide = Render(Grid{32, 16, 8, 16}, "AB");
    ASSERT_EQ(narrow.size(), wide.size());
    for (size_t y = 0; y < narrow.size(); ++y) EXPECT_EQ(narrow[y], Bytes(wide[y].begin(), wide[y].begin() + 20));
}

TEST(PlainTextPage, PagesOfBackgroundOnly) {
    struct Case {
        const char* name;
        Grid grid;
        std::string text;
    };
    std::vector<Case> cases = {
        {"an empty text", Grid{}, ""},
        {"cells of width 0", Grid{64, 16, 0, 16}, "HELLO"},
        {"cells of height 0", Grid{64, 16, 8, 0}, "HELLO"},
        {"cells larger than the grid", Grid{64, 16, 65, 16}, "HELLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> pixels = Render(c.grid, c.text);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.grid.height));
        for (const Bytes& row : pixels) EXPECT_TRUE(AllBackground(row));
    }
}

TEST(PlainTextPage, DistinctCharactersGiveDistinctCells) {
    std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Grid grid{static_cast<int>(text.size()) * 8, 16, 8, 16};
    std::vector<Bytes> pixels = Render(grid, text);
    std::set<Bytes> cells;
    for (size_t n = 0; n < text.size(); ++n) {
        Bytes cell = CellImage(pixels, static_cast<int>(n), 0, 8, 16);
        EXPECT_FALSE(AllBackground(cell)) << text[n];
        EXPECT_TRUE(cells.insert(cell).second) << text[n] << " looks like another character";
    }
}

// Rows of 1 and 4 bits are the 8-bit rows packed, pixel after pixel from the
// most significant bit.
TEST(PlainTextPage, ShallowBitmapsGetPackedRows) {
    Bytes file = TextFile(Grid{}, "HELLO");
    TextLoad deep(file, 8);
    ASSERT_EQ(deep.run(), FLT_OK);
    for (int bits : {1, 4}) {
        SCOPED_TRACE(bits);
        TextLoad shallow(file, bits);
        ASSERT_EQ(shallow.run(), FLT_OK);
        ASSERT_EQ(shallow.rows().size(), deep.rows().size());
        for (size_t r = 0; r < deep.rows().size(); ++r) {
            Bytes expected = PackIndices(deep.rows()[r].bytes, 64, bits);
            const Bytes& row = shallow.rows()[r].bytes;
            ASSERT_GE(row.size(), expected.size());
            EXPECT_EQ(Bytes(row.begin(), row.begin() + expected.size()), expected);
        }
    }
}

TEST(PlainTextPage, GridWithoutPixelsDeliversNoRows) {
    for (Grid grid : {Grid{0, 16, 8, 16}, Grid{64, 0, 8, 16}}) {
        SCOPED_TRACE(testing::Message() << grid.width << " x " << grid.height);
        TextLoad load(TextFile(grid, "HELLO"));
        int32_t liveBlocks = PixkernLiveBlocks();
        EXPECT_EQ(load.run(), FLT_OK);
        EXPECT_TRUE(load.rows().empty());
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks + 1) << "only the cached state";
        load.expectClosed();
    }
}

// The grid sizes are signed for the drawing: 0xFFC0 is -64. fltInfo describes
// them unsigned.
TEST(PlainTextPage, NegativeGridSizeFailsBeforeAnyRow) {
    for (Grid grid : {Grid{-64, 16, 8, 16}, Grid{64, -16, 8, 16}, Grid{-1, -1, 8, 16}}) {
        SCOPED_TRACE(testing::Message() << grid.width << " x " << grid.height);
        TextLoad load(TextFile(grid, "HELLO"));
        int32_t before = PixkernAllocationCount();
        int32_t liveBlocks = PixkernLiveBlocks();
        EXPECT_EQ(load.run(), FLT_ERR_NOMEM);
        EXPECT_EQ(load.file.info.width, static_cast<uint16_t>(grid.width));
        EXPECT_TRUE(load.rows().empty());
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks + 1) << "only the cached state";
        // The describing walk's buffer and state, the load's buffer: nothing
        // for the text.
        EXPECT_EQ(PixkernAllocationCount() - before, 3) << "nothing is allocated for the text";
        load.expectClosed();
    }
}

// The rows delivered are the grid's, but never more than the host's bitmap
// has; the last one delivered carries the last-row flag.
TEST(PlainTextPage, RowsStopAtTheBitmapsHeight) {
    for (int32_t height : {10, 16, 20}) {
        SCOPED_TRACE(height);
        TextLoad load(TextFile(Grid{}, "HELLO"));
        load.bitmapHeight = height;
        ASSERT_EQ(load.run(), FLT_OK);
        size_t expected = height < 16 ? height : 16;
        ASSERT_EQ(load.rows().size(), expected);
        EXPECT_EQ(load.rows().back().rowNumber, static_cast<int32_t>(expected) - 1);
        EXPECT_EQ(load.rows().back().flags, ROW_FLAG_DATA | ROW_FLAG_LAST);
    }
}

TEST(PlainTextPage, RowCallbackEndsTheLoad) {
    TextLoad load(TextFile(Grid{}, "HELLO"));
    load.stopAtDelivery = 3;
    load.stopResult = 0;
    int32_t liveBlocks = PixkernLiveBlocks();
    EXPECT_EQ(load.run(), 0);
    EXPECT_EQ(load.rows().size(), 4u);
    EXPECT_EQ(PixkernLiveBlocks(), liveBlocks + 1);
    load.expectClosed();
}

// A file of a text page and an image page. textStart receives the offset of
// the text page's block, textEnd the offset just after its text.
const Bytes IMAGE_PIXELS = {1, 2, 3, 4, 5, 6, 7, 8};

Bytes TextThenImage(const std::string& text, int32_t* textStart, int32_t* textEnd) {
    GifBuilder gif;
    gif.header().screen(64, 16, 16).colorTable(16);
    *textStart = static_cast<int32_t>(gif.size());
    gif.plainText(0, 0, 64, 16, 8, 16, FOREGROUND, BACKGROUND, text);
    *textEnd = static_cast<int32_t>(gif.size());
    return gif.image(4, 2, IMAGE_PIXELS, 4).trailer().build();
}

// Describes page 2 after page 1 was loaded, noting where the walk began (its
// first seek), then loads it and expects the image's own rows.
void ExpectImagePageTwo(TextLoad& load, int32_t* walkStart) {
    load.files.clearLog();
    ASSERT_EQ(load.file.describe(2), FLT_OK);
    *walkStart = -1;
    for (const StreamCall& call : load.files.log()) {
        if (call.op == StreamOp::Seek) {
            *walkStart = call.result;
            break;
        }
    }
    EXPECT_EQ(load.file.info.pageNumber, 2);
    EXPECT_EQ(load.file.info.width, 4);
    EXPECT_EQ(load.file.info.height, 2);
    HostBitmap bitmap(4, 2, 8);
    PageLoad image(load.file, bitmap);
    ASSERT_EQ(image.run(), FLT_OK);
    ASSERT_EQ(image.rows.size(), 2u);
    EXPECT_EQ(Bytes(image.rows[0].bytes.begin(), image.rows[0].bytes.begin() + 4),
              Bytes(IMAGE_PIXELS.begin(), IMAGE_PIXELS.begin() + 4));
    EXPECT_EQ(Bytes(image.rows[1].bytes.begin(), image.rows[1].bytes.begin() + 4),
              Bytes(IMAGE_PIXELS.begin() + 4, IMAGE_PIXELS.end()));
}

// After the text page has been loaded, describing the next page resumes just
// after the text.
TEST(PlainTextPage, NextPageResumesAfterTheText) {
    int32_t textStart = 0;
    int32_t textEnd = 0;
    TextLoad load(TextThenImage(std::string(600, 'x'), &textStart, &textEnd));
    ASSERT_EQ(load.run(), FLT_OK);
    int32_t walkStart = 0;
    ExpectImagePageTwo(load, &walkStart);
    EXPECT_EQ(walkStart, textEnd);
}

// Every allocation of the text page and every read of its text, failed in
// turn: the right code, no row, nothing held, the stream closed. The next
// page is still found: after the text when the text was read whole, else by
// walking again from the text page's block, never from inside the text.
TEST(PlainTextPage, EachAllocationAndReadFailsInTurn) {
    int32_t textStart = 0;
    int32_t textEnd = 0;
    Bytes file = TextThenImage(std::string(300, 'T'), &textStart, &textEnd);
    TextLoad sound(file);
    int32_t before = PixkernAllocationCount();
    ASSERT_EQ(sound.run(), FLT_OK);
    int32_t allocations = PixkernAllocationCount() - before;
    ASSERT_GE(allocations, 7) << "the describing walk's buffer and state; the load's buffer, row, bits, "
                                 "the text in two blocks, the surface";
    for (int32_t nth = 3; nth <= allocations; ++nth) {  // the first two are the describing walk's
        SCOPED_TRACE(testing::Message() << "allocation " << nth);
        TextLoad load(file);
        int32_t liveBlocks = PixkernLiveBlocks();
        PixkernFailAllocation(nth);
        int32_t result = load.run();
        PixkernFailAllocation(0);
        EXPECT_EQ(result, FLT_ERR_NOMEM);
        EXPECT_TRUE(load.rows().empty());
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks + 1);
        load.expectClosed();
        int32_t walkStart = 0;
        ExpectImagePageTwo(load, &walkStart);
        EXPECT_TRUE(walkStart == textStart || walkStart == textEnd) << walkStart;
    }
    // The text is read after the describing walk: its size bytes and data.
    for (int32_t planned : {-1, 0}) {
        for (int32_t nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "text read " << nth << " returns " << planned);
            ASSERT_LT(nth, 10);
            TextLoad load(file);
            ASSERT_EQ(load.file.describe(1), FLT_OK);
            load.files.planFault(StreamFault{StreamOp::Read, false, nth, planned});
            int32_t result = load.run();  // describes again without reading, then loads
            load.files.clearFaults();
            if (result == FLT_OK) break;
            EXPECT_EQ(result, FLT_ERR_READ);
            EXPECT_TRUE(load.rows().empty());
            load.expectClosed();
            int32_t walkStart = 0;
            ExpectImagePageTwo(load, &walkStart);
            EXPECT_EQ(walkStart, textStart);
        }
    }
}

}  // namespace
