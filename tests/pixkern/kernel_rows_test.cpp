// Row services of the kernel stand-in: row sizes, unpacking packed rows, and
// nearest-colour matching.
#include <gtest/gtest.h>

#include <vector>

#include "host/pixkern/pixkern_control.h"

namespace {

// Pixels packed most significant bits first, each bitsPerPixel wide, into a
// buffer of one byte per pixel (the room ConvertRow unpacks into).
std::vector<uint8_t> PackRow(const std::vector<uint8_t>& pixels, int bitsPerPixel) {
    // One byte per pixel is more than the packed bits fill below 8 bits. The spare bytes stay zero
    // and give ConvertRow room to expand the row where it lies.
    std::vector<uint8_t> row(pixels.size(), 0);
    size_t bit = 0;
    for (uint8_t pixel : pixels) {
        for (int b = bitsPerPixel - 1; b >= 0; --b, ++bit) {
            // At 3 bits the second pixel takes bits 3 to 5, so a value of 5 (101) sets 0x10 and
            // 0x04 in byte 0. The third pixel takes bits 6 to 8 and runs on into byte 1.
            if ((pixel >> b) & 1) row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
    }
    return row;
}

TEST(KernelRows, ConvertRowUnpacksEveryDepth) {
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        // 13 pixels: at 3, 5, 6 and 7 bits pixels straddle bytes.
        std::vector<uint8_t> pixels;
        // The mask keeps each value within the depth: at 3 bits the formula starts 3, 0, 5.
        for (int x = 0; x < 13; ++x) pixels.push_back(static_cast<uint8_t>((x * 37 + 11) & ((1 << bits) - 1)));
        // The largest value of the depth in front shows that no bit of a pixel is lost, the top
        // one included.
        pixels[0] = static_cast<uint8_t>((1 << bits) - 1);
        std::vector<uint8_t> row = PackRow(pixels, bits);
        EXPECT_EQ(ConvertRow(row.data(), 13, bits, 8, 1, 1, nullptr, nullptr), 1);
        // The same buffer is input and output, so a pixel overwritten before it was read would
        // show up here.
        EXPECT_EQ(row, pixels);
    }
}

TEST(KernelRows, ConvertRowRefusesWhatItCannotDo) {
    uint8_t row[4] = {0xAB, 0xCD, 0, 0};
    // Depths 9 and 0 lie just outside the 1 to 8 unpacked above. The third call has a good depth
    // but 4 where the working calls pass 8. A refusal must leave the row as it was.
    EXPECT_EQ(ConvertRow(row, 4, 9, 8, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(ConvertRow(row, 4, 0, 8, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(ConvertRow(row, 4, 4, 4, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(row[0], 0xAB);
    EXPECT_EQ(row[1], 0xCD);
}

TEST(KernelRows, BytesPerLinePadsToFourBytes) {
    struct Case {
        int32_t pixels, bits, bytes;
    };
    // 33 pixels of 1 bit need 5 bytes and pad to 8, while 7 pixels of 3 bits need 3 and pad to 4.
    // Zero, negative and overflowing widths give 0.
    const Case cases[] = {{1, 1, 4},  {32, 1, 4},  {33, 1, 8},         {3, 8, 4},        {5, 8, 8},
                          {7, 3, 4},  {11, 3, 8},  {0, 8, 0},          {-1, 8, 0},       {0x7FFFFFFF, 8, 0},
                          {100, 24, 300}, {65535, 8, 65536}};
    for (const Case& c : cases) {
        EXPECT_EQ(BytesPerLine(c.pixels, 1, c.pixels, c.bits), c.bytes) << c.pixels << " pixels at " << c.bits;
    }
}

TEST(KernelRows, NearestColorTakesTheLowestIndexOnATie) {
    // Red is the third field of an entry, but the first of the three colour arguments to
    // NearestColor.
    std::vector<PaletteEntry> palette = {
        {0, 0, 0, 0},        // black
        {0, 0, 200, 0},      // red 200
        {0, 0, 255, 0},      // red 255
        {0, 0, 255, 0},      // red 255 again
        {255, 255, 255, 0},  // white
        {0, 0, 210, 0},      // red 210
    };
    EXPECT_EQ(NearestColor(palette.data(), 6, 255, 0, 0), 2);
    EXPECT_EQ(NearestColor(palette.data(), 6, 205, 0, 0), 1) << "200 and 210 tie";
    EXPECT_EQ(NearestColor(palette.data(), 6, 250, 250, 250), 4);
    EXPECT_EQ(NearestColor(palette.data(), 6, 1, 1, 1), 0);
    // White at index 4 would match exactly, but a count of 2 keeps it out of the search.
    EXPECT_EQ(NearestColor(palette.data(), 2, 255, 255, 255), 1) << "only the entries counted";
}

}  // namespace
