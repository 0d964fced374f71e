// One page as the plug-in loaded it: palette indices, one byte a pixel, and
// the attributes that the page's graphic control extension gives.
#ifndef GIFPAGE_PAGE_IMAGE_H
#define GIFPAGE_PAGE_IMAGE_H

#include <cstdint>
#include <vector>

#include "frame/host_records.h"

struct PageImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;     // width x height, top row first
    std::vector<bool> rowsDelivered;  // false for rows a cut short page never gave
    PaletteEntry palette[256] = {};
    int32_t colorCount = 0;
    bool textPage = false;
    bool interlaced = false;
    int32_t left = 0;
    int32_t top = 0;
    uint32_t delay = 0;  // milliseconds
    int32_t disposal = 0;
    bool transparent = false;
    uint8_t transparentIndex = 0;
    bool userInput = false;
};

// No page, picture or screen of more pixels than this is made: a hostile
// file may claim 65535 x 65535.
const int64_t LARGEST_PICTURE_PIXELS = int64_t{1} << 26;

// Red, green, blue, alpha bytes, four a pixel, top row first.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The page's own pixels in colour: its transparent index, and the rows that
// never came, as alpha 0.
RgbaImage PageColors(const PageImage& page);

#endif
