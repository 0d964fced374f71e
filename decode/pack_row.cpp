#include "decode/pack_row.h"

// Pixel x goes to bits x*b to x*b + b - 1 counted from the most significant bit
// of byte 0. Those bits lie in bytes 0 to x, whose indices have all been read
// by then, so the row packs in place from pixel 0 upwards.
void PackRow(uint8_t* row, int32_t pixelCount, int32_t bitsPerPixel) {
    if (bitsPerPixel < 1 || bitsPerPixel >= 8) return;
    int32_t bit = 0;
    for (int32_t x = 0; x < pixelCount; ++x) {
        uint8_t index = row[x];
        for (int32_t b = bitsPerPixel - 1; b >= 0; --b, ++bit) {
            uint8_t mask = static_cast<uint8_t>(0x80 >> (bit & 7));
            if ((index >> b) & 1) row[bit >> 3] |= mask;
            else row[bit >> 3] &= static_cast<uint8_t>(~mask);
        }
    }
}
