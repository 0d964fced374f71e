// A test's own reading of a GIF file: its blocks in order, each image with the
// extensions in front of it and its pixels decoded by a plain LZW decoder, so
// that tests can check what a save or a deletion wrote without the plug-in's
// own reader.
#ifndef GIFFLT_TESTS_GIF_READING_H
#define GIFFLT_TESTS_GIF_READING_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/gif_builder.h"

struct ReadImage {
    size_t offset = 0;  // the 0x2C
    Bytes descriptor;   // the 9 bytes after 0x2C
    Bytes localTable;   // 3 bytes an entry; empty without
    int minCodeSize = 0;
    std::vector<size_t> subBlockSizes;
    Bytes pixels;  // in stored order; empty when the data does not decode
    std::string decodeFailure;
    // What stood between the previous image and this one.
    Bytes graphicControl;  // the 4 bytes, empty without
    std::vector<std::string> comments;
    int plainTexts = 0;
    int applications = 0;

    int width() const { return descriptor[4] | descriptor[5] << 8; }
    int height() const { return descriptor[6] | descriptor[7] << 8; }
    int delay() const { return graphicControl.empty() ? -1 : graphicControl[1] | graphicControl[2] << 8; }
};

struct ReadGif {
    bool parsed = false;
    std::string failure;  // why the walk stopped short
    Bytes screen;         // the 13 header and screen bytes
    Bytes globalTable;
    bool looping = false;
    int loopCount = -1;
    std::vector<ReadImage> images;
    std::vector<std::string> commentsAfterLastImage;
    size_t trailerOffset = 0;  // where the walk met the trailer
};

// Walks the file to its trailer; parsed is false (with a failure) for a file
// that breaks off or holds a block that is not GIF.
ReadGif ReadGifFile(const Bytes& bytes);

// A plain GIF LZW decoder: the pixels the codes stand for, up to the end code.
// Sets *failure for a code stream that breaks the rules.
Bytes DecodeLzw(int minCodeSize, const Bytes& data, std::string* failure);

// The data sub-blocks (with terminator) of a page of one pixel: a clear code,
// the pixel and the end code, at minCodeSize + 1 bits.
Bytes OnePixelData(int minCodeSize, uint8_t pixel);

#endif
