// Packing a row of one index per byte to 1 to 8 bits per pixel, in place.
#include <gtest/gtest.h>

#include <random>

#include "decode/pack_row.h"
#include "frame/kernel_library.h"
#include "tests/support/gif_builder.h"

namespace {

struct PackCase {
    int bitsPerPixel;
    int pixelCount;
    Bytes row;       // before packing: one index per byte, then bytes that are no pixels
    Bytes expected;  // after
};

// Bits of the last byte beyond the last pixel keep what that byte held.
TEST(PackRow, LaysPixelsOutMostSignificantBitFirst) {
    const PackCase cases[] = {
        {1, 3, {1, 0, 1}, {0xA1, 0, 1}},
        {1, 9, {1, 1, 1, 1, 0, 0, 0, 0, 1, 0xFE}, {0xF0, 0x81, 1, 1, 0, 0, 0, 0, 1, 0xFE}},
        {2, 5, {3, 0, 2, 1, 1}, {0xC9, 0x40, 2, 1, 1}},
        {3, 4, {5, 2, 7, 1, 0xFF}, {0xAB, 0x92, 7, 1, 0xFF}},
        {4, 3, {0x1A, 0x0B, 0x0C}, {0xAB, 0xCB, 0x0C}},
        {5, 3, {0x11, 0x1F, 0x03, 0}, {0x8F, 0xC7, 0x03, 0}},
        {6, 4, {0x3F, 0x00, 0x2A, 0x15, 0}, {0xFC, 0x0A, 0x95, 0x15, 0}},
        {7, 3, {0x7F, 0x01, 0x40}, {0xFE, 0x06, 0x00}},
        {8, 3, {9, 8, 7}, {9, 8, 7}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        Bytes row = c.row;
        PackRow(row.data(), c.pixelCount, c.bitsPerPixel);
        EXPECT_EQ(row, c.expected);
    }
}

// Against a packer of one bit at a time, on indices whose high bits are set
// too: the whole buffer, so bytes after the packed ones must keep their
// values, and rows long enough that the packer works on whole words.
TEST(PackRow, AgreesWithABitAtATime) {
    std::mt19937 random(5);
    for (int bits = 1; bits <= 8; ++bits) {
        for (int width : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 1001}) {
            Bytes row(static_cast<size_t>(width) + 8);
            for (uint8_t& byte : row) byte = static_cast<uint8_t>(random());
            Bytes expected = row;
            for (int x = 0; x < width; ++x) {
                for (int bit = 0; bit < bits; ++bit) {
                    int at = x * bits + bit;
                    uint8_t value = static_cast<uint8_t>((row[x] >> (bits - 1 - bit)) & 1);
                    uint8_t place = static_cast<uint8_t>(0x80 >> (at % 8));
                    expected[at / 8] = static_cast<uint8_t>((expected[at / 8] & ~place) | (value ? place : 0));
                }
            }
            PackRow(row.data(), width, bits);
            ASSERT_EQ(row, expected) << bits << " bits, width " << width;
        }
    }
}

// The kernel's ConvertRow, which unpacks rows the other way, gives back every
// index at every width.
TEST(PackRow, KernelUnpacksWhatWasPacked) {
    std::mt19937 random(3);
    for (int bits = 1; bits <= 8; ++bits) {
        for (int width = 1; width <= 41; ++width) {
            Bytes indices(static_cast<size_t>(width));
            for (uint8_t& index : indices) index = static_cast<uint8_t>(random() & ((1u << bits) - 1));
            Bytes row = indices;
            PackRow(row.data(), width, bits);
            ASSERT_EQ(ConvertRow(row.data(), width, bits, 8, 1, 1, nullptr, nullptr), 1);
            ASSERT_EQ(row, indices) << bits << " bits, width " << width;
        }
    }
}

}  // namespace
