// The benchmark's own images, made deterministically: every run of every
// build sees the same pixels. An image is palette indices, one byte a pixel,
// rows top to bottom, with its palette.
#ifndef GIFFLT_BENCH_SYNTHETIC_IMAGES_H
#define GIFFLT_BENCH_SYNTHETIC_IMAGES_H

#include <cstdint>
#include <vector>

struct IndexedImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 8;       // of the palette: 2^bits entries
    std::vector<uint8_t> palette;   // red, green, blue per entry
    std::vector<uint8_t> pixels;    // width x height indices
};

// A photograph-like scene (soft shapes, texture, colour gradients) dithered
// with error diffusion to 2^bits colours; the view starts at (originX,
// originY) of an endless scene so that animation frames pan across it.
IndexedImage PhotoLikeImage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t originX = 0,
                            int32_t originY = 0);
// Uniform random indices.
IndexedImage NoiseImage(int32_t width, int32_t height, uint32_t seed);
// A diagonal gradient through all 256 colours without dithering: long runs.
IndexedImage GradientImage(int32_t width, int32_t height);
// Flat-coloured rectangles and discs on a flat background.
IndexedImage FlatAreasImage(int32_t width, int32_t height);

#endif
