/*
 * Turns a page of palette indices into RGBA in one pass, writing zero to all four bytes of a
 * transparent pixel.
 */
#include "host/gifpage/page_image.h"

RgbaImage PageColors(const PageImage& page) {
    RgbaImage image;
    image.width = page.width;
    image.height = page.height;
    image.pixels.resize(page.indices.size() * 4);
    uint8_t* out = image.pixels.data();
    for (uint8_t index : page.indices) {
        const PaletteEntry& entry = page.palette[index];
        // Compares the index, not the colour, so another entry of the same colour stays opaque.
        bool clear = page.transparent && index == page.transparentIndex;
        out[0] = clear ? 0 : entry.red;
        out[1] = clear ? 0 : entry.green;
        out[2] = clear ? 0 : entry.blue;
        out[3] = clear ? 0 : 255;
        out += 4;
    }
    return image;
}
