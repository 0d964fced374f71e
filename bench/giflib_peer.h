// giflib as the peer: the same files read from memory (or from disk through
// giflib's file-name functions, which use stdio), each frame decoded line by
// line with DGifGetLine into a bitmap, the way a giflib host does it.
#ifndef GIFFLT_BENCH_GIFLIB_PEER_H
#define GIFFLT_BENCH_GIFLIB_PEER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/synthetic_images.h"

using Bytes = std::vector<uint8_t>;

struct GiflibDecodeResult {
    bool ok = false;
    int32_t frames = 0;
    int64_t pixels = 0;
    size_t lastFrameBytes = 0;  // the last frame's pixels, at the start of the bitmap
};

// Decodes every frame of the file into bitmap (resized as needed). Only what
// a giflib host does: nothing is computed over the pixels, since this is
// the call the benchmarks time.
GiflibDecodeResult GiflibDecodeAll(const Bytes& file, std::vector<uint8_t>& bitmap);
// The same from the file at path, opened with DGifOpenFileName.
GiflibDecodeResult GiflibDecodeFileName(const std::string& path, std::vector<uint8_t>& bitmap);

// Writes one image with EGifPutLine into out, which keeps its capacity from
// run to run so that the host's buffer is not counted as giflib's memory.
bool GiflibEncodeImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                       const uint8_t* pixels, Bytes* out);
// The same written to the file at path, opened with EGifOpenFileName.
bool GiflibEncodeImageToFile(const std::string& path, int32_t width, int32_t height, int32_t bitsPerPixel,
                             const uint8_t* palette, const uint8_t* pixels);

// The first image of a file with its colour table, as indices.
bool GiflibFirstImage(const Bytes& file, IndexedImage* image);

// The file rewritten record by record with the image data copied as it is
// (DGifGetCode to EGifPutCode) into out: page dropPage left out (0: none), newPage
// coded in front of page insertBefore (0: none). Pages count images from 1.
bool GiflibRewrite(const Bytes& file, int32_t dropPage, int32_t insertBefore, const IndexedImage* newPage, Bytes* out);

#endif
