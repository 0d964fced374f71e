// The text rasteriser without GDI: a 1-bit plane in a kernel block and a
// fixed-pitch bitmap font of code page 437, whose 8 x 16 glyphs are scaled to
// the cell by taking the nearest glyph pixel for every cell pixel.
#include <stdint.h>
#include <string.h>

#include "frame/kernel_library.h"
#include "platform/platform.h"

namespace {

#include "cp437_glyphs.inc"

// Draws scaled font characters into a zeroed 1-bit plane and copies the packed rows out. A surface
// is created first, takes any number of characters, can then be read, and is deleted last. Its
// size, row length and cell size are fixed at creation, and the drawing and reading steps rely on
// them for their bounds.
enum : int32_t {
    GLYPH_WIDTH = 8,
    GLYPH_HEIGHT = 16,
};

}  // namespace

struct TextSurface {
    uint8_t* plane;
    int32_t width;
    int32_t height;
    int32_t rowBytes;  // the width padded to 16 pixels
    int32_t cellWidth;
    int32_t cellHeight;
};

TextSurface* PlatformCreateTextSurface(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight) {
    // A cell size of 0 is accepted: the drawing loops then never run, so nothing is divided by it.
    if (width <= 0 || height <= 0 || cellWidth < 0 || cellHeight < 0) return nullptr;
    // Whole 16-pixel units of 2 bytes: a width of 17 gives 32 / 16 * 2 = 4 bytes.
    int64_t rowBytes = (static_cast<int64_t>(width) + 15) / 16 * 2;
    if (rowBytes * height > 0x7FFFFFFF) return nullptr;
    TextSurface* surface = static_cast<TextSurface*>(KernCalloc(1, sizeof(TextSurface)));
    if (surface == nullptr) return nullptr;
    surface->plane = static_cast<uint8_t*>(KernCalloc(static_cast<uint32_t>(rowBytes * height), 1));
    if (surface->plane == nullptr) {
        KernFree(surface);
        return nullptr;
    }
    surface->width = width;
    surface->height = height;
    surface->rowBytes = static_cast<int32_t>(rowBytes);
    surface->cellWidth = cellWidth;
    surface->cellHeight = cellHeight;
    return surface;
}

void PlatformDrawCharacter(TextSurface* surface, int32_t x, int32_t y, uint8_t character) {
    const uint8_t* glyph = CP437_GLYPHS[character];
    for (int32_t dy = 0; dy < surface->cellHeight; ++dy) {
        int32_t py = y + dy;
        // Clipping by pixel keeps the visible part of a character that crosses an edge.
        if (py < 0 || py >= surface->height) continue;
        // With a cell 24 high, dy 23 picks glyph row 23 * 16 / 24 = 15, the last; dy stays below
        // the cell height, so the index cannot pass it.
        uint8_t glyphRow = glyph[dy * GLYPH_HEIGHT / surface->cellHeight];
        uint8_t* planeRow = surface->plane + static_cast<int64_t>(py) * surface->rowBytes;
        for (int32_t dx = 0; dx < surface->cellWidth; ++dx) {
            int32_t px = x + dx;
            if (px < 0 || px >= surface->width) continue;
            if (glyphRow & (0x80 >> (dx * GLYPH_WIDTH / surface->cellWidth))) {
                // The leftmost pixel is the top bit: px 10 sets 0x20 in byte 1.
                planeRow[px >> 3] |= static_cast<uint8_t>(0x80 >> (px & 7));
            }
        }
    }
}

void PlatformReadTextBits(TextSurface* surface, uint8_t* bits, int32_t byteCount) {
    int64_t planeBytes = static_cast<int64_t>(surface->rowBytes) * surface->height;
    if (byteCount <= 0) return;
    // Copies no more than the plane holds; bytes of the buffer beyond that are left as they were.
    memcpy(bits, surface->plane, static_cast<size_t>(byteCount < planeBytes ? byteCount : planeBytes));
}

void PlatformDeleteTextSurface(TextSurface* surface) {
    // The plane goes first, because its address is kept in the surface.
    KernFree(surface->plane);
    KernFree(surface);
}
