#include "host/gifpage/page_image.h"

#include <cstring>

RgbaImage PageColors(const PageImage& page) {
    RgbaImage image;
    image.width = page.width;
    image.height = page.height;
    image.pixels.assign(page.indices.size() * 4, 0);
    // Each index's colour once, red, green, blue, alpha; the transparent
    // index stays all zeros.
    uint8_t colors[256][4] = {};
    for (int32_t i = 0; i < 256; ++i) {
        if (page.transparent && i == page.transparentIndex) continue;
        colors[i][0] = page.palette[i].red;
        colors[i][1] = page.palette[i].green;
        colors[i][2] = page.palette[i].blue;
        colors[i][3] = 255;
    }
    size_t width = page.width > 0 ? static_cast<size_t>(page.width) : 0;
    for (size_t row = 0; width > 0 && row * width < page.indices.size(); ++row) {
        // A row that never came stays transparent.
        if (row < page.rowsDelivered.size() && !page.rowsDelivered[row]) continue;
        const uint8_t* in = page.indices.data() + row * width;
        uint8_t* out = image.pixels.data() + row * width * 4;
        for (size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, colors[in[x]], 4);
    }
    return image;
}
