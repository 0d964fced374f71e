#include "decode/pack_row.h"

// Pixel x goes to bits x*b to x*b + b - 1 counted from the most significant bit
// of byte 0. The bits gather in a word and leave a byte at a time; byte k is
// written after index k has been read, so the row packs in place from pixel 0
// upwards. The low bits of the last byte, beyond the last pixel, keep what
// that byte held.
void PackRow(uint8_t* row, int32_t pixelCount, int32_t bitsPerPixel) {
    if (bitsPerPixel < 1 || bitsPerPixel >= 8) return;
    uint32_t mask = (1u << bitsPerPixel) - 1;
    uint32_t gathered = 0;
    int32_t gatheredBits = 0;
    int32_t out = 0;
    for (int32_t x = 0; x < pixelCount; ++x) {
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
