/*
 * Writes GIF files with giflib into a byte vector, and reads GIF bytes back with it into a list of
 * images. GiflibWrite puts the screen and then each frame through PutFrame, while GiflibRead walks
 * the records up to the trailer; callbacks that find their vector or position in UserData stand in
 * for files. A write that fails yields empty bytes, but a read that fails keeps the images found
 * so far and marks the result as failed. Rows of an interlaced image are returned in the order
 * they are stored, not from top to bottom.
 */
#include "tests/decode/giflib_oracle.h"

#if GIFFLT_WITH_GIFLIB

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// UserData is the vector passed to EGifOpen. giflib takes a returned count below the length as a
// failed write, so the full length is reported.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Points at the caller's bytes without owning them. The position never passes their size, so the
// subtraction in ReadFromBytes cannot wrap.
struct ByteSource {
    const Bytes* bytes;
    size_t at;
};

int ReadFromBytes(GifFileType* gif, GifByteType* data, int length) {
    ByteSource* source = static_cast<ByteSource*>(gif->UserData);
    // With 4 bytes left and 10 wanted, 4 are delivered and reported; giflib takes the short count
    // as a read error, which is how a truncated file comes to fail.
    size_t count = std::min(static_cast<size_t>(length), source->bytes->size() - source->at);
    std::memcpy(data, source->bytes->data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

// GifMakeMapObject accepts only powers of two, which the shift ensures: 3 bits give 8 colours. It
// copies the colours, so the vector may go; the caller frees the map.
ColorMapObject* MakeColorMap(int bits) {
    std::vector<GifColorType> colors;
    for (const Rgb& rgb : TestPalette(1 << bits)) colors.push_back(GifColorType{rgb.red, rgb.green, rgb.blue});
    return GifMakeMapObject(1 << bits, colors.data());
}

bool PutFrame(GifFileType* gif, const OracleFrame& frame) {
    // A negative delay means no graphic control extension at all; a delay of 0 still writes one.
    if (frame.delay >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, frame.delay, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return false;
    }
    ColorMapObject* local = frame.localBits > 0 ? MakeColorMap(frame.localBits) : nullptr;
    // giflib 5.2 drops, without freeing it, the copy of the previous frame's
    // table when a frame without a table follows.
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif->Image.ColorMap);
        // Without this the next image descriptor or the closing of the file would free the same
        // map again.
        gif->Image.ColorMap = nullptr;
    }
    int put = EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local);
    // giflib has made its own copy by now. Freeing before the result is looked at covers the
    // failing path too, and a null map is accepted.
    GifFreeMapObject(local);
    if (put == GIF_ERROR) return false;
    std::vector<int> order;
    // EGifPutLine writes rows in the order given and does not interlace, so they are sorted here:
    // for 8 rows 0, 4, 2, 6, 1, 3, 5, 7.
    if (frame.interlaced) order = InterlacedRowOrder(frame.height);
    else for (int r = 0; r < frame.height; ++r) order.push_back(r);
    for (int r : order) {
        // The row is copied because giflib masks the pixels in place, and the frame is const.
        Bytes row(frame.pixels.begin() + static_cast<size_t>(r) * frame.width,
                  frame.pixels.begin() + static_cast<size_t>(r + 1) * frame.width);
        if (EGifPutLine(gif, row.data(), frame.width) == GIF_ERROR) return false;
    }
    return true;
}

// Reads up to the terminator, where the block becomes null, so that the next record type is read
// from the right place.
bool SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

}  // namespace

Bytes GiflibWrite(int screenWidth, int screenHeight, int globalBits, const std::vector<OracleFrame>& frames) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (gif == nullptr) return {};
    // Has to come before the screen descriptor, as the signature is written with it; true selects
    // GIF89a, which has the graphic control extension.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalBits > 0 ? MakeColorMap(globalBits) : nullptr;
    bool written = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global) != GIF_ERROR;
    GifFreeMapObject(global);
    // After a first failure the remaining frames are not attempted.
    for (const OracleFrame& frame : frames) written = written && PutFrame(gif, frame);
    // The close stands first so that it also runs after a failed write: it adds the trailer and
    // frees the handle.
    if (EGifCloseFile(gif, &error) == GIF_ERROR || !written) return {};
    return out;
}

GiflibDecoding GiflibRead(const Bytes& file) {
    GiflibDecoding decoding;
    ByteSource source{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromBytes, &error);
    if (gif == nullptr) {
        decoding.failed = true;
        return decoding;
    }
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            decoding.failed = true;
            break;
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(gif)) {
                decoding.failed = true;
                break;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR) {
            decoding.failed = true;
            break;
        }
        GiflibImage image;
        image.width = gif->Image.Width;
        image.height = gif->Image.Height;
        image.interlaced = gif->Image.Interlace;
        // At least one byte, so that giflib gets a real pointer even for a width of 0.
        Bytes line(static_cast<size_t>(std::max(image.width, 1)));
        image.complete = true;
        for (int r = 0; r < image.height; ++r) {
            if (DGifGetLine(gif, line.data(), image.width) == GIF_ERROR) {
                image.complete = false;
                break;
            }
            // Only rows that were decoded whole get here, so an incomplete image has fewer stored
            // rows than its height.
            image.storedRows.push_back(Bytes(line.begin(), line.begin() + image.width));
        }
        // Without rows giflib leaves the data for the caller to pass over.
        if (image.height == 0) {
            GifByteType* block = nullptr;
            do {
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
                    image.complete = false;
                    break;
                }
            } while (block != nullptr);
        }
        // Added before the check, so that the caller also sees an image whose data broke off.
        decoding.images.push_back(image);
        if (!image.complete) {
            decoding.failed = true;
            break;
        }
    }
    DGifCloseFile(gif, &error);
    return decoding;
}

#endif
