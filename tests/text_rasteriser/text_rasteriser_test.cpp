// The text rasteriser of the platform layer: one character a cell into a
// 1-bit surface, read back in rows padded to 16 pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "platform/platform.h"

namespace {

using Bits = std::vector<uint8_t>;

int32_t RowBytes(int32_t width) { return (width + 15) / 16 * 2; }

// Draws the characters side by side in cells of cellWidth x cellHeight and
// returns the surface's bits.
Bits Draw(const std::string& characters, int32_t cellWidth, int32_t cellHeight, int32_t width = 0) {
    if (width == 0) width = static_cast<int32_t>(characters.size()) * cellWidth;
    TextSurface* surface = PlatformCreateTextSurface(width, cellHeight, cellWidth, cellHeight);
    EXPECT_NE(surface, nullptr);
    if (surface == nullptr) return {};
    for (size_t i = 0; i < characters.size(); ++i) {
        PlatformDrawCharacter(surface, static_cast<int32_t>(i) * cellWidth, 0, static_cast<uint8_t>(characters[i]));
    }
    Bits bits(RowBytes(width) * cellHeight, 0xEE);
    PlatformReadTextBits(surface, bits.data(), static_cast<int32_t>(bits.size()));
    PlatformDeleteTextSurface(surface);
    return bits;
}

bool Pixel(const Bits& bits, int32_t width, int32_t x, int32_t y) {
    return (bits[y * RowBytes(width) + x / 8] >> (7 - x % 8)) & 1;
}

// The pixels of cell n as a string of '#' and '.', row after row.
std::string Cell(const Bits& bits, int32_t width, int32_t n, int32_t cellWidth, int32_t cellHeight) {
    std::string cell;
    for (int32_t y = 0; y < cellHeight; ++y) {
        for (int32_t x = 0; x < cellWidth; ++x) cell.push_back(Pixel(bits, width, n * cellWidth + x, y) ? '#' : '.');
    }
    return cell;
}

TEST(TextRasteriser, NewSurfaceIsBlankAndPadsRowsTo16Pixels) {
    Bits bits = Draw("", 8, 16, 17);  // 17 pixels: rows of 4 bytes
    ASSERT_EQ(bits.size(), 4u * 16);
    for (uint8_t byte : bits) EXPECT_EQ(byte, 0);
}

TEST(TextRasteriser, SpaceDrawsNothing) {
    Bits bits = Draw("   ", 8, 16);
    for (uint8_t byte : bits) EXPECT_EQ(byte, 0);
}

// Every character of code page 437 that plain-text pages draw, 0x21 to 0xF7,
// has pixels of its own: no two of the letters and digits share a cell image,
// and none of the characters is blank.
TEST(TextRasteriser, DistinctCharactersGiveDistinctCells) {
    std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int32_t width = static_cast<int32_t>(letters.size()) * 8;
    Bits bits = Draw(letters, 8, 16);
    std::set<std::string> cells;
    for (size_t n = 0; n < letters.size(); ++n) {
        std::string cell = Cell(bits, width, static_cast<int32_t>(n), 8, 16);
        EXPECT_NE(cell.find('#'), std::string::npos) << letters[n] << " is blank";
        EXPECT_TRUE(cells.insert(cell).second) << letters[n] << " looks like another character";
    }
}

TEST(TextRasteriser, CharactersStayInTheirCells) {
    int32_t width = 3 * 8;
    Bits alone = Draw(" M ", 8, 16);
    Bits beside = Draw("MMM", 8, 16);
    EXPECT_EQ(Cell(alone, width, 0, 8, 16), std::string(8 * 16, '.'));
    EXPECT_EQ(Cell(alone, width, 2, 8, 16), std::string(8 * 16, '.'));
    EXPECT_EQ(Cell(beside, width, 1, 8, 16), Cell(alone, width, 1, 8, 16));
}

// Whatever the cell's size, a character sets no pixel outside its cell:
// not in the blank cell after it, not in the remainder of a row narrower
// than a whole cell, not in the row of cells below.
TEST(TextRasteriser, NoCellSizeLetsACharacterOutOfItsCell) {
    const int32_t sizes[][2] = {{1, 1}, {2, 2}, {3, 2}, {7, 2}, {15, 2}, {16, 2}, {2, 5}, {5, 5},
                                {8, 5}, {16, 5}, {17, 5}, {15, 8}, {16, 8}, {8, 16}, {7, 31}};
    const uint8_t drawn[3] = {'M', 'W', 0xDB};  // wide letters and the full block
    for (const auto& size : sizes) {
        int32_t cellWidth = size[0];
        int32_t cellHeight = size[1];
        SCOPED_TRACE(std::to_string(cellWidth) + " x " + std::to_string(cellHeight));
        int32_t width = 4 * cellWidth + cellWidth / 2 + 1;  // three drawn cells, a blank one and a remainder
        int32_t height = 2 * cellHeight;
        TextSurface* surface = PlatformCreateTextSurface(width, height, cellWidth, cellHeight);
        ASSERT_NE(surface, nullptr);
        for (int32_t n = 0; n < 3; ++n) PlatformDrawCharacter(surface, n * cellWidth, 0, drawn[n]);
        Bits bits(RowBytes(width) * height, 0xEE);
        PlatformReadTextBits(surface, bits.data(), static_cast<int32_t>(bits.size()));
        PlatformDeleteTextSurface(surface);
        int32_t outside = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                bool inDrawnCell = y < cellHeight && x < 3 * cellWidth;
                if (!inDrawnCell && Pixel(bits, width, x, y)) outside += 1;
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST(TextRasteriser, SurfaceWithoutPixelsIsNotMade) {
    EXPECT_EQ(PlatformCreateTextSurface(0, 16, 8, 16), nullptr);
    EXPECT_EQ(PlatformCreateTextSurface(16, 0, 8, 16), nullptr);
    EXPECT_EQ(PlatformCreateTextSurface(-8, 16, 8, 16), nullptr);
}

TEST(TextRasteriser, FailedAllocationMakesNothingAndHoldsNothing) {
    int32_t before = PixkernAllocationCount();
    TextSurface* surface = PlatformCreateTextSurface(64, 16, 8, 16);
    ASSERT_NE(surface, nullptr);
    PlatformDeleteTextSurface(surface);
    int32_t allocations = PixkernAllocationCount() - before;
    ASSERT_GE(allocations, 1);
    for (int32_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE(nth);
        int32_t liveBlocks = PixkernLiveBlocks();
        PixkernFailAllocation(nth);
        EXPECT_EQ(PlatformCreateTextSurface(64, 16, 8, 16), nullptr);
        PixkernFailAllocation(0);
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
    }
}

#if !defined(_WIN32)
// Without GDI the glyphs are code page 437's, from Unifont: 'A' drawn at
// the font's own size is its glyph, scaled to twice the size each pixel
// doubles, and the OEM block characters are what they are there.
const char* const GLYPH_A[16] = {
    "........", "........", "........", "........", "...##...", "..#..#..", "..#..#..", ".#....#.",
    ".#....#.", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", "........", "........",
};

TEST(TextRasteriser, GlyphsAreCodePage437ScaledToTheCell) {
    Bits natural = Draw("A", 8, 16);
    Bits doubled = Draw("A", 16, 32);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            bool set = GLYPH_A[y][x] == '#';
            EXPECT_EQ(Pixel(natural, 8, x, y), set) << x << "," << y;
            for (int32_t d = 0; d < 4; ++d) EXPECT_EQ(Pixel(doubled, 16, 2 * x + d % 2, 2 * y + d / 2), set);
        }
    }
    Bits block = Draw("\xDB\xDF", 5, 7);  // full block, upper half block
    EXPECT_EQ(Cell(block, 10, 0, 5, 7), std::string(5 * 7, '#'));
    EXPECT_EQ(Cell(block, 10, 1, 5, 7), std::string(5 * 4, '#') + std::string(5 * 3, '.'));
    Bits shade = Draw("\xB0", 8, 16);  // light shade: one pixel in four
    EXPECT_EQ(Cell(shade, 8, 0, 8, 16).substr(0, 16), "#...#.....#...#.");
}
#endif

}  // namespace
