// From colour pictures to palette pages: a palette for one or more pictures
// and each picture's pixels as indices into it.
//
// Pixels whose alpha is below 128 count as transparent and share one entry of
// their own, index 0. Pictures of no more colours than the palette may hold
// keep them exactly; more are reduced by the quantiser (quantiser.h).
#ifndef GIFPAGE_COLOR_REDUCTION_H
#define GIFPAGE_COLOR_REDUCTION_H

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/gifpage/page_image.h"
#include "host/gifpage/page_saver.h"
#include "host/gifpage/quantiser.h"

struct PagePalette {
    std::vector<PaletteEntry> entries;             // at most maxColors
    std::optional<uint8_t> transparentIndex;       // set when some pixel is transparent
    bool exact = true;                             // false: the colours were reduced
    std::shared_ptr<const ReducedColors> reduced;  // with exact false
};

// Gathers pictures one at a time, for one palette of them all.
class PaletteBuilder {
public:
    // reserveTransparent: the palette has its transparent entry whether or
    // not a picture has transparent pixels.
    // Without quantise, pictures are only counted: Finish then needs them
    // to fit (fits()).
    PaletteBuilder(size_t maxColors, bool reserveTransparent, bool quantise = true);
    void Add(const RgbaImage& picture);
    bool fits() const;
    PagePalette Finish();

private:
    size_t maxColors_;
    bool anyTransparent_;
    std::vector<uint32_t> firstSeen_;  // the exact colours while they fit
    std::unordered_map<uint32_t, bool> seen_;
    bool overflowed_ = false;
    std::unique_ptr<Quantiser> quantiser_;
};

// A palette of at most maxColors (1 to 256) entries for one picture.
PagePalette BuildPalette(const RgbaImage& picture, size_t maxColors, bool reserveTransparent = false);

// What a picture needs of a palette to keep its colours exactly.
struct PaletteNeeds {
    size_t colors = 0;  // opaque colours, counted up to limit + 1
    bool transparent = false;
    size_t entries() const { return colors + (transparent ? 1 : 0); }
};
PaletteNeeds CountPaletteNeeds(const RgbaImage& picture, size_t limit);

// The picture in the palette's indices: each colour its own entry when the
// palette is exact, else the quantiser's mapping, dithered when asked.
PagePixels MapToPalette(const RgbaImage& picture, const PagePalette& palette, bool dither);

// An exact palette's index of each colour (0x00RRGGBB), its transparent
// entry left out.
std::unordered_map<uint32_t, uint8_t> ExactIndices(const PagePalette& palette);

#endif
