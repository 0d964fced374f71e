#include "host/gifpage/page_image.h"

RgbaImage PageColors(const PageImage& page) {
    RgbaImage image;
    image.width = page.width;
    image.height = page.height;
    image.pixels.resize(page.indices.size() * 4);
    uint8_t* out = image.pixels.data();
    for (size_t p = 0; p < page.indices.size(); ++p) {
        uint8_t index = page.indices[p];
        const PaletteEntry& entry = page.palette[index];
        size_t row = page.width > 0 ? p / static_cast<size_t>(page.width) : 0;
        bool missing = row < page.rowsDelivered.size() && !page.rowsDelivered[row];
        bool clear = missing || (page.transparent && index == page.transparentIndex);
        out[0] = clear ? 0 : entry.red;
        out[1] = clear ? 0 : entry.green;
        out[2] = clear ? 0 : entry.blue;
        out[3] = clear ? 0 : 255;
        out += 4;
    }
    return image;
}
