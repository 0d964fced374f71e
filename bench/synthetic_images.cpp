/*
 * Generates palette-indexed pictures by arithmetic alone, from a photo-like scene to pure noise,
 * with no input data and no state kept between calls. Mix is the shared source of disorder: it
 * hashes lattice points, grain and palette bytes. The photo path samples Scene, which sums octaves
 * of ValueNoise, then adds grain and dithers each channel to the levels of a Cube. The noise and
 * flat-area images draw from a small linear generator instead, so the order of their draws decides
 * the picture.
 */
#include "bench/synthetic_images.h"

#include <algorithm>
#include <cmath>

namespace {

// Xor-shifts and odd multiplications are each reversible modulo 2^32, so distinct inputs give
// distinct outputs; zero maps to zero.
uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Value noise: a hashed lattice, smoothly interpolated.
float Lattice(int32_t x, int32_t y, uint32_t seed) {
    // Dropping 8 bits leaves 24, which a float holds exactly, so the quotient is at least 0 and
    // below 1.
    return static_cast<float>(Mix(static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^ seed) >> 8) /
           16777216.0f;
}

float ValueNoise(float x, float y, uint32_t seed) {
    // Floor, unlike a cast, rounds negative coordinates down, which keeps tx and ty from 0 up to
    // 1.
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    // The curve is flat at 0 and 1, so no crease shows where cells meet; 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Large soft shapes with finer texture on top, 0 to 1.
float Scene(float x, float y, uint32_t seed) {
    // Cells shrink from 256 pixels to about 6.6 over the five octaves. The amplitudes add up to
    // 0.96875, so dividing by 0.97 keeps the result below 1.
    float value = 0, amplitude = 0.5f, scale = 1.0f / 256;
    for (int octave = 0; octave < 5; ++octave) {
        value += amplitude * ValueNoise(x * scale, y * scale, seed + octave);
        amplitude *= 0.5f;
        scale *= 2.5f;
    }
    return value / 0.97f;
}

// The palette of a colour cube with the given levels per channel.
struct Cube {
    int32_t red, green, blue;
};

// For 2 to 7 bits the product of the levels is exactly 2^bits; the default uses 6 * 7 * 6 = 252 of
// 256 entries.
Cube CubeFor(int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1: return {1, 1, 1};  // grey: two levels, taken on the red channel
    case 2: return {2, 2, 1};
    case 3: return {2, 2, 2};
    case 4: return {4, 2, 2};
    case 5: return {4, 4, 2};
    case 6: return {4, 4, 4};
    case 7: return {8, 4, 4};
    default: return {6, 7, 6};
    }
}

// Needs at least two levels, as it divides by levels - 1. The error is taken from the unclamped
// value, so any excess is passed on too. With 4 levels, 0.5 gives level 2 and an error of about
// -0.167.
int32_t Quantize(float value, int32_t levels, float* error) {
    int32_t level = static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * (levels - 1)));
    *error = value - static_cast<float>(level) / (levels - 1);
    return level;
}

}  // namespace

IndexedImage PhotoLikeImage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t originX, int32_t originY) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    Cube cube = CubeFor(bitsPerPixel);
    bool grey = bitsPerPixel == 1;
    int32_t entries = 1 << bitsPerPixel;
    image.palette.assign(static_cast<size_t>(entries) * 3, 0);
    for (int32_t i = 0; i < entries; ++i) {
        if (grey) {
            image.palette[i * 3] = image.palette[i * 3 + 1] = image.palette[i * 3 + 2] = static_cast<uint8_t>(i * 255);
            continue;
        }
        // Red varies fastest; this must stay the inverse of the index formula in the pixel loop.
        // With 8 bits, entry 100 gives r 4, g 2, b 2, and 4 + 6 * (2 + 7 * 2) is 100 again.
        int32_t r = i % cube.red, g = (i / cube.red) % cube.green, b = i / (cube.red * cube.green);
        if (b >= cube.blue) continue;  // spare entries stay black
        image.palette[i * 3] = static_cast<uint8_t>(cube.red > 1 ? r * 255 / (cube.red - 1) : 0);
        image.palette[i * 3 + 1] = static_cast<uint8_t>(cube.green > 1 ? g * 255 / (cube.green - 1) : 0);
        image.palette[i * 3 + 2] = static_cast<uint8_t>(cube.blue > 1 ? b * 255 / (cube.blue - 1) : 0);
    }
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    // Floyd-Steinberg error diffusion, channel by channel.
    int32_t channels = grey ? 1 : 3;
    // Slot x + 1 belongs to pixel x. The spare pixel at either end takes the error spread past the
    // edges, so the loop needs no edge tests.
    std::vector<float> errorRow(static_cast<size_t>(width + 2) * channels, 0), nextRow(errorRow.size(), 0);
    for (int32_t y = 0; y < height; ++y) {
        // After the swap nextRow holds the errors already used, which must not be added again.
        std::fill(nextRow.begin(), nextRow.end(), 0.0f);
        for (int32_t x = 0; x < width; ++x) {
            float sx = static_cast<float>(x + originX), sy = static_cast<float>(y + originY);
            float light = Scene(sx, sy, 11);
            float tint[3] = {light * (0.6f + 0.5f * Scene(sx, sy, 101)), light * (0.5f + 0.5f * Scene(sy, sx, 202)),
                             light * (0.3f + 0.7f * Scene(sx + 999, sy, 303))};
            // Film grain: the fine detail that makes photographs compress poorly.
            uint32_t grain = Mix(static_cast<uint32_t>(sx) * 73856093u ^ static_cast<uint32_t>(sy) * 19349663u);
            for (int32_t c = 0; c < 3; ++c) {
                // Each channel takes its own byte of the hash, as an offset from -0.06 to 0.06;
                // the top byte serves grey.
                tint[c] += (static_cast<float>((grain >> (c * 8)) & 0xFF) / 255.0f - 0.5f) * 0.12f;
            }
            light += (static_cast<float>(grain >> 24) / 255.0f - 0.5f) * 0.12f;
            int32_t level[3] = {0, 0, 0};
            // The grey cube has one red level, raised to 2 here for Quantize.
            int32_t levels[3] = {cube.red > 1 ? cube.red : 2, cube.green, cube.blue};
            for (int32_t c = 0; c < channels; ++c) {
                float value = (grey ? light : tint[c]) + errorRow[static_cast<size_t>(x + 1) * channels + c];
                float error = 0;
                // A channel with one level, blue at 2 bits, stays at 0 and spreads no error.
                level[c] = levels[c] > 1 ? Quantize(value, levels[c], &error) : 0;
                errorRow[static_cast<size_t>(x + 2) * channels + c] += error * 7 / 16;
                nextRow[static_cast<size_t>(x) * channels + c] += error * 3 / 16;
                nextRow[static_cast<size_t>(x + 1) * channels + c] += error * 5 / 16;
                nextRow[static_cast<size_t>(x + 2) * channels + c] += error * 1 / 16;
            }
            int32_t index = grey ? level[0] : level[0] + cube.red * (level[1] + cube.green * level[2]);
            image.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
        }
        std::swap(errorRow, nextRow);
    }
    return image;
}

IndexedImage NoiseImage(int32_t width, int32_t height, uint32_t seed) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette.resize(768);
    for (int32_t i = 0; i < 768; ++i) image.palette[i] = static_cast<uint8_t>(Mix(i + 77));
    image.pixels.resize(static_cast<size_t>(width) * height);
    uint32_t state = seed;
    for (uint8_t& pixel : image.pixels) {
        // Arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
        // periods, so the pixel takes the top byte.
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<uint8_t>(state >> 24);
    }
    return image;
}

IndexedImage GradientImage(int32_t width, int32_t height) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette.resize(768);
    for (int32_t i = 0; i < 256; ++i) {
        image.palette[i * 3] = static_cast<uint8_t>(i);
        image.palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        image.palette[i * 3 + 2] = static_cast<uint8_t>(i / 2 + 64);
    }
    image.pixels.resize(static_cast<size_t>(width) * height);
    // The number of different x + y values, which keeps the index below 256: at 160x120 it is 279,
    // and the last pixel gets 278 * 256 / 279 = 255.
    int64_t span = static_cast<int64_t>(width) + height - 1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + y) * 256 / span);
        }
    }
    return image;
}

IndexedImage FlatAreasImage(int32_t width, int32_t height) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette.resize(768);
    for (int32_t i = 0; i < 768; ++i) image.palette[i] = static_cast<uint8_t>(Mix(i + 5));
    image.pixels.assign(static_cast<size_t>(width) * height, 7);
    uint32_t state = 12345;
    // The bound must not be zero. The fixed starting state makes the shapes depend on the
    // dimensions alone.
    auto next = [&state](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int32_t shape = 0; shape < 60; ++shape) {
        // Width must be at least 5 for the size draw. At width 160 sizes run from 16 to 47.
        int32_t cx = next(width), cy = next(height), size = 16 + next(width / 5);
        uint8_t color = static_cast<uint8_t>(next(256));
        bool disc = (shape & 1) != 0;
        // The box is clipped to the image, and later shapes paint over earlier ones.
        for (int32_t y = std::max(0, cy - size); y < std::min(height, cy + size); ++y) {
            for (int32_t x = std::max(0, cx - size); x < std::min(width, cx + size); ++x) {
                int64_t dx = x - cx, dy = y - cy;
                if (!disc || dx * dx + dy * dy <= static_cast<int64_t>(size) * size) {
                    image.pixels[static_cast<size_t>(y) * width + x] = color;
                }
            }
        }
    }
    return image;
}
