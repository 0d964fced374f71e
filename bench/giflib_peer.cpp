#include "bench/giflib_peer.h"

#include <gif_lib.h>

#include <cstring>

namespace {

struct MemoryReader {
    const Bytes* file;
    size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
    MemoryReader* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t available = reader->file->size() - reader->position;
    size_t moved = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    std::memcpy(buffer, reader->file->data() + reader->position, moved);
    reader->position += moved;
    return static_cast<int>(moved);
}

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

bool DecodeFrame(GifFileType* gif, std::vector<uint8_t>& bitmap, GiflibDecodeResult* result) {
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    int width = gif->Image.Width, height = gif->Image.Height;
    size_t bytes = static_cast<size_t>(width) * height;
    if (bitmap.size() < bytes) bitmap.resize(bytes);
    if (gif->Image.Interlace) {
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < height; y += steps[pass]) {
                if (DGifGetLine(gif, bitmap.data() + static_cast<size_t>(y) * width, width) != GIF_OK) return false;
            }
        }
    } else {
        for (int y = 0; y < height; ++y) {
            if (DGifGetLine(gif, bitmap.data() + static_cast<size_t>(y) * width, width) != GIF_OK) return false;
        }
    }
    result->frames += 1;
    result->pixels += static_cast<int64_t>(bytes);
    result->checksum = Checksum(bitmap.data(), bytes);
    return true;
}

bool SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

uint64_t Checksum(const uint8_t* bytes, size_t count) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

GiflibDecodeResult GiflibDecodeAll(const Bytes& file, std::vector<uint8_t>& bitmap) {
    GiflibDecodeResult result;
    MemoryReader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (gif == nullptr) return result;
    bool ok = true;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (ok) {
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            ok = false;
            break;
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == IMAGE_DESC_RECORD_TYPE) ok = DecodeFrame(gif, bitmap, &result);
        else if (record == EXTENSION_RECORD_TYPE) ok = SkipExtension(gif);
        else ok = false;
    }
    DGifCloseFile(gif, &error);
    result.ok = ok;
    return result;
}

Bytes GiflibEncodeImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                        const uint8_t* pixels) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
    if (gif == nullptr) return Bytes();
    EGifSetGifVersion(gif, true);
    int entries = 1 << bitsPerPixel;
    GifColorType colors[256];
    for (int i = 0; i < entries; ++i) {
        colors[i].Red = palette[i * 3];
        colors[i].Green = palette[i * 3 + 1];
        colors[i].Blue = palette[i * 3 + 2];
    }
    ColorMapObject* map = GifMakeMapObject(entries, colors);
    bool ok = EGifPutScreenDesc(gif, width, height, bitsPerPixel, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(pixels) + static_cast<size_t>(y) * width, width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return Bytes();
    return out;
}
