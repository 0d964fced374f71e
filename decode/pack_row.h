// Packs a row of one palette index per byte, in place, to the bitmap's bits
// per pixel: for 1 to 7 bits the low bits of each index are written, pixel
// after pixel, into a bit string that starts at the most significant bit of
// byte 0. Bits of the last byte beyond the last pixel keep what they held.
// For 8 bits nothing changes.
#ifndef GIFFLT_PACK_ROW_H
#define GIFFLT_PACK_ROW_H

#include <stdint.h>

void PackRow(uint8_t* row, int32_t pixelCount, int32_t bitsPerPixel);

#endif
