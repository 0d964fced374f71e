// The pages that decoders read back after the encoder wrote them, and the
// large pages whose encoded bytes are fixed.
#ifndef GIFFLT_TESTS_TEST_PAGES_H
#define GIFFLT_TESTS_TEST_PAGES_H

#include <cstdint>
#include <vector>

#include "tests/encode/encoder_host.h"

struct TestPage {
    const char* name;
    TestImage image;
    bool interlaced;
};

// Pages of every kind for one minimum code size (2 to 8), using all its
// colours.
inline std::vector<TestPage> PagesForCodeSize(int minCodeSize) {
    const int colors = 1 << minCodeSize;
    const uint8_t top = static_cast<uint8_t>(colors - 1);
    return {
        {"random", RandomImage(200, 150, colors, 100 + minCodeSize), false},
        {"random, few colours", RandomImage(128, 128, 2, 200 + minCodeSize), false},
        {"random, interlaced", RandomImage(33, 17, colors, 300 + minCodeSize), true},
        {"flat 0", FlatImage(300, 200, 0), false},
        {"flat, top colour", FlatImage(257, 129, top), false},
        {"gradient", GradientImage(256, 100, colors), false},
        {"gradient, interlaced", GradientImage(70, 45, colors), true},
        {"1 x N", RandomImage(1, 5000, colors, 400 + minCodeSize), false},
        {"N x 1", RandomImage(5000, 1, colors, 500 + minCodeSize), false},
        {"1 x 1", FlatImage(1, 1, top), false},
    };
}

// Large pages with the size and the digest of their encoded bytes, taken from
// the first encoder: a faster one must write exactly these.
struct LargePage {
    const char* name;
    TestImage image;
    int minCodeSize;
    bool interlaced;
    size_t size;      // bytes of the encoder's output
    uint32_t digest;  // its Fnv1a
};

inline std::vector<LargePage> LargePages() {
    return {
        {"random 8-bit", RandomImage(2048, 2048, 256, 1), 8, false, 5767558, 0xe8880e90},
        {"random 5-bit, interlaced", RandomImage(1999, 1201, 32, 2), 5, true, 1862026, 0x63971380},
        {"random 2-bit", RandomImage(2048, 2048, 4, 3), 2, false, 1213542, 0x3c4197fe},
        {"random 1-bit", RandomImage(1024, 3000, 2, 4), 2, false, 456958, 0xbe9d52fe},
        {"gradient 8-bit", GradientImage(2048, 2048, 256), 8, false, 745334, 0xd8159814},
        {"gradient 3-bit, interlaced", GradientImage(1500, 1000, 8), 3, true, 10107, 0x8343257b},
        {"flat", FlatImage(2048, 2048, 0), 8, false, 4011, 0x6467e234},
    };
}

#endif
