// GIF files for the benchmarks, written by giflib (the common encoder) or, for
// the clear-code case, by a small encoder of the benchmark's own.
#ifndef GIFFLT_BENCH_GIF_WRITING_H
#define GIFFLT_BENCH_GIF_WRITING_H

#include <cstdint>
#include <vector>

#include "bench/synthetic_images.h"

using Bytes = std::vector<uint8_t>;

// Frames of one size share the first frame's palette as the global table;
// more than one frame adds a looping extension and a graphic control
// extension per frame.
Bytes WriteGifWithGiflib(const std::vector<IndexedImage>& frames, bool interlaced = false);

// One image whose code stream starts over with a clear code each time the
// table would grow past the first code width, so codes stay at the narrowest
// width and clear codes come every few hundred codes.
Bytes WriteGifClearingOften(const IndexedImage& image);

#endif
