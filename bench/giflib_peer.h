// giflib as the peer: the same files read from memory, each frame decoded line
// by line with DGifGetLine into a bitmap, the way a giflib host does it.
#ifndef GIFFLT_BENCH_GIFLIB_PEER_H
#define GIFFLT_BENCH_GIFLIB_PEER_H

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct GiflibDecodeResult {
    bool ok = false;
    int32_t frames = 0;
    int64_t pixels = 0;
    uint64_t checksum = 0;  // over the last frame's pixels
};

// Decodes every frame of the file into bitmap (resized as needed).
GiflibDecodeResult GiflibDecodeAll(const Bytes& file, std::vector<uint8_t>& bitmap);

// Writes one 8-bit image with EGifPutLine (for the encoding benchmark).
Bytes GiflibEncodeImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                        const uint8_t* pixels);

uint64_t Checksum(const uint8_t* bytes, size_t count);

#endif
