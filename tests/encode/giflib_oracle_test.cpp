// giflib decodes what the encoder writes, wrapped in the smallest GIF around
// it, back to exactly the pixels given.
#if GIFFLT_HAVE_GIFLIB

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/encode/large_pages.h"

namespace {

// A screen of the page's size with a global table of 2^minCodeSize entries
// and the one image.
Bytes MinimalGif(const TestImage& image, int minCodeSize, bool interlaced, const Bytes& data) {
    return GifBuilder()
        .header()
        .screen(image.width, image.height, 1 << minCodeSize)
        .colorTable(1 << minCodeSize)
        .imageDescriptor(0, 0, image.width, image.height, interlaced)
        .byte(static_cast<uint8_t>(minCodeSize))
        .bytes(data)
        .byte(0)
        .trailer()
        .build();
}

struct MemoryReader {
    const Bytes* bytes;
    size_t at;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int count) {
    MemoryReader* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t moved = std::min<size_t>(count, reader->bytes->size() - reader->at);
    std::memcpy(buffer, reader->bytes->data() + reader->at, moved);
    reader->at += moved;
    return static_cast<int>(moved);
}

// The first image's pixels in image order (giflib puts interlaced rows in
// place), or a message in *failure.
Bytes DecodeWithGiflib(const Bytes& gif, std::string* failure) {
    MemoryReader reader{&gif, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, ReadMemory, &error);
    if (file == nullptr) {
        *failure = std::string("DGifOpen: ") + GifErrorString(error);
        return {};
    }
    Bytes pixels;
    if (DGifSlurp(file) != GIF_OK) {
        *failure = std::string("DGifSlurp: ") + GifErrorString(file->Error);
    } else if (file->ImageCount != 1) {
        *failure = "image count " + std::to_string(file->ImageCount);
    } else {
        const SavedImage& image = file->SavedImages[0];
        size_t size = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
        pixels.assign(image.RasterBits, image.RasterBits + size);
    }
    DGifCloseFile(file, &error);
    return pixels;
}

void ExpectGiflibReads(const TestImage& image, int minCodeSize, bool interlaced) {
    EncoderHost host(image, minCodeSize);
    host.interlaced = interlaced;
    ASSERT_EQ(host.run(), FLT_OK);
    std::string failure;
    Bytes decoded = DecodeWithGiflib(MinimalGif(image, minCodeSize, interlaced, host.output), &failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(decoded.size(), image.pixels.size());
    EXPECT_TRUE(decoded == image.pixels) << "pixels differ";
}

TEST(LzwEncoderGiflib, DecodesEveryMinimumCodeSize) {
    for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
        const int colors = 1 << minCodeSize;
        struct Case {
            const char* name;
            TestImage image;
            bool interlaced;
        };
        const Case cases[] = {
            {"random", RandomImage(200, 150, colors, 100 + minCodeSize), false},
            {"random, few colours", RandomImage(128, 128, 2, 200 + minCodeSize), false},
            {"random, interlaced", RandomImage(33, 17, colors, 300 + minCodeSize), true},
            {"flat 0", FlatImage(300, 200, 0), false},
            {"flat, top colour", FlatImage(257, 129, static_cast<uint8_t>(colors - 1)), false},
            {"gradient", GradientImage(256, 100, colors), false},
            {"gradient, interlaced", GradientImage(70, 45, colors), true},
            {"1 x N", RandomImage(1, 5000, colors, 400 + minCodeSize), false},
            {"N x 1", RandomImage(5000, 1, colors, 500 + minCodeSize), false},
            {"1 x 1", FlatImage(1, 1, static_cast<uint8_t>(colors - 1)), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "min code size " << minCodeSize << ", " << c.name);
            ExpectGiflibReads(c.image, minCodeSize, c.interlaced);
        }
    }
}

TEST(LzwEncoderGiflib, DecodesLargePages) {
    for (const LargePage& page : LargePages()) {
        SCOPED_TRACE(page.name);
        ExpectGiflibReads(page.image, page.minCodeSize, page.interlaced);
    }
}

}  // namespace

#endif
