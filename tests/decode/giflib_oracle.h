// giflib as the peer of the loading tests, on the builds that have it: it
// writes GIF files from known indices and decodes files to compare with.
#ifndef GIFFLT_TESTS_GIFLIB_ORACLE_H
#define GIFFLT_TESTS_GIFLIB_ORACLE_H

#if GIFFLT_WITH_GIFLIB

#include <vector>

#include "tests/support/gif_builder.h"

struct OracleFrame {
    int left, top, width, height;
    bool interlaced;
    int localBits;  // bits of the frame's own colour table; 0: the global table
    Bytes pixels;   // top row first
    int delay;      // hundredths of a second, in a graphic control extension; -1: none
};

// A GIF89a file as giflib's encoder writes it. The minimum code size of each
// frame follows its colour table's bits (at least 2).
Bytes GiflibWrite(int screenWidth, int screenHeight, int globalBits, const std::vector<OracleFrame>& frames);

struct GiflibImage {
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<Bytes> storedRows;  // the rows giflib decoded, in stored order
    bool complete = false;          // every row, and the data's end, read
};

struct GiflibDecoding {
    std::vector<GiflibImage> images;
    bool failed = false;  // giflib gave up before the trailer
};

GiflibDecoding GiflibRead(const Bytes& file);

#endif
#endif
