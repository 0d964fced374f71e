// The colour quantiser behind color_reduction.h: it gathers pictures, makes
// a palette of at most a given number of opaque colours for them, and maps a
// picture to that palette, with or without dithering. Pixels whose alpha is
// below 128 are transparent: they take no palette entry here.
//
// The Linux build uses libimagequant; the Windows build, which has no
// libimagequant to link, a median cut with Floyd-Steinberg dithering.
#ifndef GIFPAGE_QUANTISER_H
#define GIFPAGE_QUANTISER_H

#include <memory>
#include <vector>

#include "host/gifpage/page_image.h"

const uint8_t OPAQUE_ENOUGH = 128;

// 0x00RRGGBB of an RGBA pixel.
inline uint32_t ColorOf(const uint8_t* pixel) {
    return (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
}

// A palette made by the quantiser, and what it needs to map pictures to it.
class ReducedColors {
public:
    virtual ~ReducedColors() = default;
    // Each pixel's entry in entries(), plus firstIndex; transparent pixels
    // get transparentIndex.
    virtual void Map(const RgbaImage& picture, bool dither, uint8_t firstIndex, uint8_t transparentIndex,
                     std::vector<uint8_t>* indices) const = 0;
    const std::vector<PaletteEntry>& entries() const { return entries_; }

protected:
    std::vector<PaletteEntry> entries_;
};

class Quantiser {
public:
    virtual ~Quantiser() = default;
    virtual void Add(const RgbaImage& picture) = 0;
    // At most count (1 to 256) opaque colours for what was added.
    virtual std::shared_ptr<ReducedColors> Reduce(size_t count) = 0;
};

// The build's quantiser.
std::unique_ptr<Quantiser> MakeQuantiser();
std::unique_ptr<Quantiser> MakeMedianCutQuantiser();

// The median-cut palette of at most count colours for a histogram of colours
// (0x00RRGGBB) with their pixel counts.
std::vector<PaletteEntry> MedianCut(const std::vector<std::pair<uint32_t, uint32_t>>& histogram, size_t count);

// "libimagequant" or "median cut", for messages.
const char* QuantiserName();

#endif
