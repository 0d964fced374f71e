// Large pages whose encoded bytes are fixed: giflib checks that they decode
// to their pixels, and the digest test that faster encoders keep the bytes.
// The sizes and digests were taken from the first encoder.
#ifndef GIFFLT_TESTS_LARGE_PAGES_H
#define GIFFLT_TESTS_LARGE_PAGES_H

#include <cstdint>
#include <vector>

#include "tests/encode/encoder_host.h"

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
