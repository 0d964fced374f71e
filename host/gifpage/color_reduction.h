// From colour pictures to palette pages: a palette for one or more pictures
// and each picture's pixels as indices into it.
//
// Pixels whose alpha is below 128 count as transparent and share one entry of
// their own, index 0. A picture of no more colours than the palette may hold
// keeps them exactly; a larger one is reduced by median cut.
#ifndef GIFPAGE_COLOR_REDUCTION_H
#define GIFPAGE_COLOR_REDUCTION_H

#include <optional>
#include <vector>

#include "host/gifpage/page_image.h"
#include "host/gifpage/page_saver.h"

struct PagePalette {
    std::vector<PaletteEntry> entries;      // at most maxColors
    std::optional<uint8_t> transparentIndex;  // set when some pixel is transparent
    bool exact = true;                        // false: the colours were reduced
};

// A palette of at most maxColors (1 to 256) entries for all the pictures.
PagePalette BuildPalette(const std::vector<const RgbaImage*>& pictures, size_t maxColors);

// The picture in the palette's indices: each colour its own entry when the
// palette is exact, else the nearest entry.
PagePixels MapToPalette(const RgbaImage& picture, const PagePalette& palette);

// The median-cut palette of at most count colours for a histogram of colours
// (0x00RRGGBB) with their pixel counts.
std::vector<PaletteEntry> MedianCut(const std::vector<std::pair<uint32_t, uint32_t>>& histogram, size_t count);

#endif
