// Row services of the kernel stand-in: row sizes, unpacking rows to one index
// per byte, and nearest-colour matching.
#include <cstdint>

#include "host/pixkern/pixkern_control.h"

extern "C" {

// Rows are padded to 4 bytes.
int32_t FLT_CALL BytesPerLine(int32_t pixels, int32_t, int32_t, int32_t bitsPerPixel) {
    if (pixels <= 0 || bitsPerPixel <= 0) return 0;
    uint64_t bits = static_cast<uint64_t>(pixels) * static_cast<uint32_t>(bitsPerPixel);
    uint64_t bytes = (bits + 31) / 32 * 4;
    return bytes > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(bytes);
}

// Unpacks a row of 1 to 8 bits per pixel, most significant bits first (pixels
// may straddle bytes), into one palette index per byte, in place. The buffer
// must hold width bytes. Works from the last pixel down so that no packed bit
// is overwritten before it is read.
int32_t FLT_CALL ConvertRow(uint8_t* buffer, int32_t width, int32_t bitsPerPixel, int32_t targetBits, int32_t,
                            int32_t, const PaletteEntry*, const PaletteEntry*) {
    if (targetBits != 8 || bitsPerPixel < 1 || bitsPerPixel > 8 || width < 0) return 0;
    if (bitsPerPixel == 8) return 1;
    uint32_t mask = (1u << bitsPerPixel) - 1;
    for (int32_t x = width - 1; x >= 0; --x) {
        uint32_t bit = static_cast<uint32_t>(x) * bitsPerPixel;
        uint32_t byte = bit / 8;
        uint32_t offset = bit % 8;
        // Two bytes cover any pixel of up to 8 bits; the second is read only
        // when the pixel reaches into it.
        uint32_t pair = static_cast<uint32_t>(buffer[byte]) << 8;
        if (offset + bitsPerPixel > 8) pair |= buffer[byte + 1];
        uint32_t value = (pair >> (16 - offset - bitsPerPixel)) & mask;
        buffer[x] = static_cast<uint8_t>(value);
    }
    return 1;
}

// The entry at the least squared RGB distance; the lowest index on a tie.
int32_t FLT_CALL NearestColor(const PaletteEntry* palette, int32_t count, int32_t red, int32_t green,
                              int32_t blue) {
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < count && i < 256; ++i) {
        int64_t dr = palette[i].red - red;
        int64_t dg = palette[i].green - green;
        int64_t db = palette[i].blue - blue;
        int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

}  // extern "C"
