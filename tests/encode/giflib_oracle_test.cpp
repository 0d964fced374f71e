// giflib decodes what the encoder writes, wrapped in the smallest GIF around
// it, back to exactly the pixels given.
#if GIFFLT_HAVE_GIFLIB

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/encode/test_pages.h"

namespace {

// Each page is encoded by EncoderHost, wrapped by MinimalGif in memory and read by giflib through
// ReadMemory, which takes the next bytes at the cursor in MemoryReader. DecodeWithGiflib yields
// either the pixels or a message, and ExpectGiflibReads compares the pixels with the page. The two
// tests differ only in the pages they feed in.
struct MemoryReader {
    const Bytes* bytes;
    size_t at;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int count) {
    MemoryReader* reader = static_cast<MemoryReader*>(gif->UserData);
    // The cursor never passes the end, so the subtraction cannot wrap. With 10 bytes left and 256
    // asked for, 10 are copied; at the end the count is 0, which giflib takes as a failed read.
    size_t moved = std::min<size_t>(count, reader->bytes->size() - reader->at);
    std::memcpy(buffer, reader->bytes->data() + reader->at, moved);
    reader->at += moved;
    return static_cast<int>(moved);
}

// The first image's pixels in image order (giflib puts interlaced rows in
// place), or a message in *failure.
Bytes DecodeWithGiflib(const Bytes& gif, std::string* failure) {
    // giflib keeps this address as UserData, so the reader has to live until DGifCloseFile.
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
        // Copied here because DGifCloseFile frees the raster.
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
    // Checked first, so a giflib error shows its message rather than a size mismatch.
    ASSERT_EQ(failure, "");
    ASSERT_EQ(decoded.size(), image.pixels.size());
    EXPECT_TRUE(decoded == image.pixels) << "pixels differ";
}

TEST(LzwEncoderGiflib, DecodesEveryMinimumCodeSize) {
    for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
        for (const TestPage& page : PagesForCodeSize(minCodeSize)) {
            SCOPED_TRACE(testing::Message() << "min code size " << minCodeSize << ", " << page.name);
            ExpectGiflibReads(page.image, minCodeSize, page.interlaced);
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
