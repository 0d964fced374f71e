/*
 * Builds GIF files in memory by two routes that share only the output type. The giflib route hands
 * a byte vector to the library as user data, and each write is appended to it; any error ends the
 * program. The other route writes the header, palette and image descriptor by hand, then runs its
 * own LZW loop, whose codes are packed into sub-blocks and must be closed off before the file
 * trailer is added.
 */
#include "bench/gif_writing.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// gif->UserData is the vector given to EGifOpen. Returning count tells giflib that the whole write
// succeeded.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void Check(int result, const char* what) {
    if (result != GIF_OK) {
        std::fprintf(stderr, "giflib failed to write (%s)\n", what);
        std::exit(2);
    }
}

// The palette holds red, green, blue triplets, 3 << bitsPerPixel bytes in all. GifMakeMapObject
// copies the colours, so the local vector may go; the caller frees the returned map.
ColorMapObject* MapOf(const IndexedImage& image) {
    int entries = 1 << image.bitsPerPixel;
    std::vector<GifColorType> colors(entries);
    for (int i = 0; i < entries; ++i) {
        colors[i].Red = image.palette[i * 3];
        colors[i].Green = image.palette[i * 3 + 1];
        colors[i].Blue = image.palette[i * 3 + 2];
    }
    return GifMakeMapObject(entries, colors.data());
}

// The rows of an image in the order an interlaced GIF stores them.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // Four passes cover each row once. For height 10 the order is 0, 8, then 4, then 2, 6, then 1,
    // 3, 5, 7, 9.
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    }
    return order;
}

void PutLoopExtension(GifFileType* gif) {
    const GifByteType identifier[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block id 1 followed by a 16-bit repeat count, low byte first; a count of 0 means loop
    // forever.
    const GifByteType loop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop");
    Check(EGifPutExtensionBlock(gif, sizeof identifier, identifier), "loop");
    Check(EGifPutExtensionBlock(gif, sizeof loop, loop), "loop");
    Check(EGifPutExtensionTrailer(gif), "loop");
}

// LSB-first code packing into 255-byte sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(Bytes* out) : out_(out) {}
    void put(int code, int width) {
        // New codes go above the bits still waiting, of which there are at most 7 here. Putting 4,
        // 1 and 6 at width 3 gives 4 + 8 + 384 = 0x18C: byte 0x8C goes out and one bit, 1, waits.
        bits_ |= static_cast<uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Call once, after the last code: the leftover bits are padded with zeros to a byte, the
    // partial block is written, and a zero length ends the image data.
    void finish() {
        if (count_ > 0) byte(static_cast<uint8_t>(bits_));
        flush();
        out_->push_back(0);
    }

private:
    void byte(uint8_t value) {
        block_[length_++] = value;
        if (length_ == 255) flush();
    }
    void flush() {
        // A block of length 0 would be read as the end of the image data, so an empty buffer
        // writes nothing.
        if (length_ == 0) return;
        out_->push_back(static_cast<uint8_t>(length_));
        out_->insert(out_->end(), block_, block_ + length_);
        length_ = 0;
    }
    Bytes* out_;
    uint32_t bits_ = 0;
    int count_ = 0;
    uint8_t block_[255];
    int length_ = 0;
};

void PutWord(Bytes* out, int value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

// frames must not be empty, since the first one supplies the screen size and the only colour
// table. Later frames are written without a local table, so their pixels index the first frame's
// palette.
Bytes WriteGifWithGiflib(const std::vector<IndexedImage>& frames, bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
    if (gif == nullptr) Check(error, "open");
    EGifSetGifVersion(gif, true);
    const IndexedImage& first = frames.front();
    ColorMapObject* globalMap = MapOf(first);
    Check(EGifPutScreenDesc(gif, first.width, first.height, first.bitsPerPixel, 0, globalMap), "screen");
    // giflib keeps its own copy of the screen's map, so this one is released here.
    GifFreeMapObject(globalMap);
    if (frames.size() > 1) PutLoopExtension(gif);
    for (const IndexedImage& frame : frames) {
        if (frames.size() > 1) {
            const GifByteType control[4] = {0x04, 4, 0, 0};  // do not dispose, 40 ms
            Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "control");
        }
        Check(EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, interlaced, nullptr), "image");
        for (int y : StoredRowOrder(frame.height, interlaced)) {
            Check(EGifPutLine(gif, const_cast<GifPixelType*>(frame.pixels.data()) + static_cast<size_t>(y) * frame.width,
                              frame.width),
                  "line");
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK) Check(error, "close");
    return out;
}

Bytes WriteGifClearingOften(const IndexedImage& image) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(&out, image.width);
    PutWord(&out, image.height);
    // The top bit announces a global colour table, and the low three bits give its size as a power
    // of two less one. With 8 bits per pixel the byte is 0x80 | 0x70 | 7 = 0xF7, for 256 entries.
    out.push_back(static_cast<uint8_t>(0x80 | ((image.bitsPerPixel - 1) << 4) | (image.bitsPerPixel - 1)));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), image.palette.begin(), image.palette.end());
    out.push_back(0x2C);
    PutWord(&out, 0);
    PutWord(&out, 0);
    PutWord(&out, image.width);
    PutWord(&out, image.height);
    out.push_back(0);
    // GIF requires a minimum code size of 2 even for two-colour images.
    int minCodeSize = image.bitsPerPixel < 2 ? 2 : image.bitsPerPixel;
    out.push_back(static_cast<uint8_t>(minCodeSize));

    int clearCode = 1 << minCodeSize, width = minCodeSize + 1;
    int widthLimit = 1 << width;  // never assign a code that needs more bits
    std::vector<int> table(static_cast<size_t>(4096) * 256, -1);  // (prefix, pixel) -> code
    std::vector<size_t> assigned;  // the entries to forget at the next clear
    int nextCode = clearCode + 2;
    CodeWriter writer(&out);
    writer.put(clearCode, width);
    // prefix is the code of the longest string matched so far. The image must have at least one
    // pixel.
    int prefix = image.pixels[0];
    for (size_t i = 1; i < image.pixels.size(); ++i) {
        int pixel = image.pixels[i];
        size_t slot = static_cast<size_t>(prefix) * 256 + pixel;
        if (table[slot] >= 0) {
            prefix = table[slot];
            continue;
        }
        writer.put(prefix, width);
        table[slot] = nextCode++;
        assigned.push_back(slot);
        prefix = pixel;
        // With 8-bit pixels the codes 258 to 511 are assigned, then the table is cleared. The
        // decoder is one entry behind, so it still reads this clear code in 9 bits. prefix is a
        // single pixel here and stays valid afterwards. Only the used slots are reset, which
        // avoids wiping about a million entries.
        if (nextCode == widthLimit) {
            writer.put(clearCode, width);
            for (size_t used : assigned) table[used] = -1;
            assigned.clear();
            nextCode = clearCode + 2;
        }
    }
    writer.put(prefix, width);
    writer.put(clearCode + 1, width);
    writer.finish();
    out.push_back(0x3B);
    return out;
}
