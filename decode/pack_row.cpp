#include "decode/pack_row.h"

#include <string.h>

namespace {

enum : int32_t { GROUP_PIXELS = 8 };  // a group of 8 pixels packs to whole bytes at every width

inline uint32_t LoadWord(const uint8_t* from) {
    uint32_t word;
    memcpy(&word, from, sizeof word);
    return word;
}

// Four pixels of one bit: the multiplier moves the low bit of byte k to bit
// 31 - k, and no two of its products meet, so nothing carries into the top
// four bits.
inline uint32_t FourBits(uint32_t pixels) { return ((pixels & 0x01010101u) * 0x80402010u) >> 28; }

// Four pixels of two bits, the same way, to the top byte.
inline uint32_t FourPairs(uint32_t pixels) { return ((pixels & 0x03030303u) * 0x40100401u) >> 24; }

// Packs whole groups of eight pixels from x = 0 on, a word at a time, for 1,
// 2 and 4 bits; returns the pixels packed. Byte k is written once the pixels
// it holds have been read, so the row packs in place.
int32_t PackGroups(uint8_t* row, int32_t pixelCount, int32_t bitsPerPixel) {
    int32_t groups = pixelCount / GROUP_PIXELS;
    for (int32_t group = 0; group < groups; ++group) {
        uint32_t low = LoadWord(row + group * GROUP_PIXELS);
        uint32_t high = LoadWord(row + group * GROUP_PIXELS + 4);
        if (bitsPerPixel == 1) {
            row[group] = static_cast<uint8_t>(FourBits(low) << 4 | FourBits(high));
        } else if (bitsPerPixel == 2) {
            row[2 * group] = static_cast<uint8_t>(FourPairs(low));
            row[2 * group + 1] = static_cast<uint8_t>(FourPairs(high));
        } else {
            // Two pixels a byte: the first in the high nibble.
            low &= 0x0F0F0F0Fu;
            high &= 0x0F0F0F0Fu;
            uint32_t lowPairs = low << 4 | low >> 8;
            uint32_t highPairs = high << 4 | high >> 8;
            uint8_t packed[4] = {static_cast<uint8_t>(lowPairs), static_cast<uint8_t>(lowPairs >> 16),
                                 static_cast<uint8_t>(highPairs), static_cast<uint8_t>(highPairs >> 16)};
            memcpy(row + 4 * group, packed, sizeof packed);
        }
    }
    return groups * GROUP_PIXELS;
}

}  // namespace

// Pixel x goes to bits x*b to x*b + b - 1 counted from the most significant bit
// of byte 0. The bits gather in a word and leave a byte at a time; byte k is
// written after index k has been read, so the row packs in place from pixel 0
// upwards. The low bits of the last byte, beyond the last pixel, keep what
// that byte held.
void PackRow(uint8_t* row, int32_t pixelCount, int32_t bitsPerPixel) {
    if (bitsPerPixel < 1 || bitsPerPixel >= 8) return;
    int32_t x = 0;
    if (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4) x = PackGroups(row, pixelCount, bitsPerPixel);
    uint32_t mask = (1u << bitsPerPixel) - 1;
    uint32_t gathered = 0;
    int32_t gatheredBits = 0;
    int32_t out = x * bitsPerPixel / 8;
    for (; x < pixelCount; ++x) {
        gathered = (gathered << bitsPerPixel) | (row[x] & mask);
        gatheredBits += bitsPerPixel;
        if (gatheredBits >= 8) {
            gatheredBits -= 8;
            row[out++] = static_cast<uint8_t>(gathered >> gatheredBits);
        }
    }
    if (gatheredBits > 0) {
        uint32_t keep = (1u << (8 - gatheredBits)) - 1;
        uint32_t high = (gathered << (8 - gatheredBits)) & ~keep;
        row[out] = static_cast<uint8_t>(high | (row[out] & keep));
    }
}
