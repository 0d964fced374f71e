/*
 * Drives giflib for decoding, encoding, fetching a first image and rewriting a file record by
 * record. In-memory work hands giflib a callback and a pointer that it keeps in UserData: a read
 * cursor for input, the output vector for output. Decoding all frames and encoding one image each
 * go through a shared routine that takes an opened handle, from memory or from a file name, and
 * closes it. The record loops follow giflib's protocol: ask for the record type, then consume that
 * record completely before asking again.
 */
#include "bench/giflib_peer.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// The handle's UserData points here and the file is only borrowed, so both must stay alive until
// the handle is closed.
struct MemoryReader {
    const Bytes* file;
    size_t position;
};

// Near the end it delivers what is left: with 10 bytes remaining and 255 asked for it moves 10,
// and the next call returns 0. giflib takes a count shorter than it asked for as a read error. The
// position never passes the file's size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
    MemoryReader* reader = static_cast<MemoryReader*>(gif->UserData);
    size_t available = reader->file->size() - reader->position;
    size_t moved = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    std::memcpy(buffer, reader->file->data() + reader->position, moved);
    reader->position += moved;
    return static_cast<int>(moved);
}

// Returning the full count is what tells giflib that the write succeeded.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// The result changes only after the last row, so a frame that breaks off is not counted, though
// its first rows may already have overwritten the bitmap.
bool DecodeFrame(GifFileType* gif, std::vector<uint8_t>& bitmap, GiflibDecodeResult* result) {
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    int width = gif->Image.Width, height = gif->Image.Height;
    size_t bytes = static_cast<size_t>(width) * height;
    // The bitmap only grows, so a smaller frame leaves older bytes behind its own; lastFrameBytes
    // marks where the frame ends. Rows are packed at width bytes, without padding.
    if (bitmap.size() < bytes) bitmap.resize(bytes);
    if (gif->Image.Interlace) {
        // Interlaced rows come in four passes. For a height of 10 they arrive as 0, 8, then 4,
        // then 2, 6, then 1, 3, 5, 7, 9; each is decoded straight into its place, so the bitmap
        // ends up top to bottom.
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
    result->lastFrameBytes = bytes;
    return true;
}

struct Extension {
    int code;
    std::vector<Bytes> blocks;
};

bool ReadExtension(GifFileType* gif, Extension* extension) {
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &extension->code, &block) != GIF_OK) return false;
    while (block != nullptr) {
        // The first byte of a block is its length: 3, a, b, c is stored as a, b, c. The data is
        // copied because giflib reuses its buffer for the next block.
        extension->blocks.emplace_back(block + 1, block + 1 + block[0]);
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

bool WriteExtensions(GifFileType* out, const std::vector<Extension>& extensions) {
    for (const Extension& extension : extensions) {
        if (EGifPutExtensionLeader(out, extension.code) != GIF_OK) return false;
        for (const Bytes& block : extension.blocks) {
            if (EGifPutExtensionBlock(out, static_cast<int>(block.size()), block.data()) != GIF_OK) return false;
        }
        if (EGifPutExtensionTrailer(out) != GIF_OK) return false;
    }
    return true;
}

// The control bytes mean: leave the image in place, show it for 4 hundredths of a second, no
// transparent colour. No local colour table is passed, so the indices refer to the file's global
// table and the page's own palette is not used.
bool WriteNewPage(GifFileType* out, const IndexedImage& page) {
    const GifByteType control[4] = {0x04, 4, 0, 0};
    if (EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
    if (EGifPutImageDesc(out, 0, 0, page.width, page.height, false, nullptr) != GIF_OK) return false;
    for (int y = 0; y < page.height; ++y) {
        GifPixelType* row = const_cast<GifPixelType*>(page.pixels.data()) + static_cast<size_t>(y) * page.width;
        if (EGifPutLine(out, row, page.width) != GIF_OK) return false;
    }
    return true;
}

// With keep false nothing is written, but the code blocks are still read, so that the input stands
// at the next record.
bool CopyImage(GifFileType* in, GifFileType* out, bool keep) {
    if (keep && EGifPutImageDesc(out, in->Image.Left, in->Image.Top, in->Image.Width, in->Image.Height,
                                 in->Image.Interlace, in->Image.ColorMap) != GIF_OK) {
        return false;
    }
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(in, &codeSize, &block) != GIF_OK) return false;
    if (keep && EGifPutCode(out, codeSize, block) != GIF_OK) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(in, &block) != GIF_OK) return false;
        // The null block that ends the input is passed on as well: giflib then writes the
        // zero-length block that ends the image data.
        if (keep && EGifPutCodeNext(out, block) != GIF_OK) return false;
    }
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

// Every frame of an open file, which is closed at the end.
GiflibDecodeResult DecodeAndClose(GifFileType* gif, std::vector<uint8_t>& bitmap) {
    GiflibDecodeResult result;
    int error = 0;
    // A file that could not be opened gives ok false and zero counts; there is no handle to close.
    if (gif == nullptr) return result;
    bool ok = true;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (ok) {
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            ok = false;
            break;
        }
        // Reaching the terminator is the only way out with ok still true. Frames decoded before a
        // failure stay counted.
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == IMAGE_DESC_RECORD_TYPE) ok = DecodeFrame(gif, bitmap, &result);
        else if (record == EXTENSION_RECORD_TYPE) ok = SkipExtension(gif);
        else ok = false;
    }
    DGifCloseFile(gif, &error);
    result.ok = ok;
    return result;
}

// One image written to an open file, which is closed at the end.
bool EncodeAndClose(GifFileType* gif, int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                    const uint8_t* pixels) {
    int error = 0;
    if (gif == nullptr) return false;
    EGifSetGifVersion(gif, true);
    // bitsPerPixel must be 1 to 8 to fit colors, and palette must hold 3 bytes for each entry: 4
    // bits give 16 entries, 48 bytes.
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
    // giflib took its own copy of the map with the screen description, so this one can go before
    // the file is closed.
    GifFreeMapObject(map);
    // The close stands first so that it runs even when ok is already false; otherwise the handle
    // would leak after a failed row. It also writes the trailer, so its failure counts as a failed
    // encode.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

GiflibDecodeResult GiflibDecodeAll(const Bytes& file, std::vector<uint8_t>& bitmap) {
    MemoryReader reader{&file, 0};
    int error = 0;
    return DecodeAndClose(DGifOpen(&reader, ReadFromMemory, &error), bitmap);
}

GiflibDecodeResult GiflibDecodeFileName(const std::string& path, std::vector<uint8_t>& bitmap) {
    int error = 0;
    return DecodeAndClose(DGifOpenFileName(path.c_str(), &error), bitmap);
}

bool GiflibEncodeImage(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* palette,
                       const uint8_t* pixels, Bytes* out) {
    out->clear();
    int error = 0;
    return EncodeAndClose(EGifOpen(out, AppendBytes, &error), width, height, bitsPerPixel, palette, pixels);
}

bool GiflibEncodeImageToFile(const std::string& path, int32_t width, int32_t height, int32_t bitsPerPixel,
                             const uint8_t* palette, const uint8_t* pixels) {
    int error = 0;
    // False lets giflib overwrite a file that already exists at path.
    return EncodeAndClose(EGifOpenFileName(path.c_str(), false, &error), width, height, bitsPerPixel, palette,
                          pixels);
}

bool GiflibFirstImage(const Bytes& file, IndexedImage* image) {
    MemoryReader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (gif == nullptr) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& saved = gif->SavedImages[0];
        // An image's own colour table takes precedence over the global one. With neither, the
        // palette below becomes 256 black entries.
        const ColorMapObject* map = saved.ImageDesc.ColorMap != nullptr ? saved.ImageDesc.ColorMap : gif->SColorMap;
        image->width = saved.ImageDesc.Width;
        image->height = saved.ImageDesc.Height;
        image->bitsPerPixel = map != nullptr ? map->BitsPerPixel : 8;
        // Three bytes for each of 2^bits entries, zeroed first: 4 bits give 3 << 4 = 48 bytes.
        image->palette.assign(static_cast<size_t>(3) << image->bitsPerPixel, 0);
        for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
            image->palette[i * 3] = map->Colors[i].Red;
            image->palette[i * 3 + 1] = map->Colors[i].Green;
            image->palette[i * 3 + 2] = map->Colors[i].Blue;
        }
        // The pixels are copied because closing the handle frees the saved images.
        image->pixels.assign(saved.RasterBits, saved.RasterBits + static_cast<size_t>(image->width) * image->height);
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// A false return can leave a partly written file in out.
bool GiflibRewrite(const Bytes& file, int32_t dropPage, int32_t insertBefore, const IndexedImage* newPage, Bytes* out) {
    out->clear();
    MemoryReader reader{&file, 0};
    int error = 0;
    GifFileType* in = DGifOpen(&reader, ReadFromMemory, &error);
    if (in == nullptr) return false;
    GifFileType* writer = EGifOpen(out, AppendBytes, &error);
    bool ok = writer != nullptr;
    if (ok) {
        EGifSetGifVersion(writer, true);
        ok = EGifPutScreenDesc(writer, in->SWidth, in->SHeight, in->SColorResolution, in->SBackGroundColor,
                               in->SColorMap) == GIF_OK;
    }
    std::vector<Extension> waiting;  // they belong to the next image
    int32_t page = 0;
    while (ok) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(in, &record) != GIF_OK) {
            ok = false;
        } else if (record == EXTENSION_RECORD_TYPE) {
            waiting.emplace_back();
            ok = ReadExtension(in, &waiting.back());
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageDesc(in) == GIF_OK;
            // Pages are numbered as in the input, dropped ones included. With dropPage and
            // insertBefore both 2, the new page therefore replaces page 2.
            page += 1;
            // Written ahead of the waiting extensions, so that these stay directly in front of the
            // image they came with. A dropped image takes its extensions with it.
            if (ok && page == insertBefore && newPage != nullptr) ok = WriteNewPage(writer, *newPage);
            bool keep = page != dropPage;
            if (ok && keep) ok = WriteExtensions(writer, waiting);
            waiting.clear();
            if (ok) ok = CopyImage(in, writer, keep);
        } else if (record == TERMINATE_RECORD_TYPE) {
            // Extensions behind the last image have no image to wait for and are written here.
            ok = WriteExtensions(writer, waiting);
            break;
        } else {
            ok = false;
        }
    }
    DGifCloseFile(in, &error);
    // The writer is closed after a failure too, to release it.
    if (writer != nullptr && EGifCloseFile(writer, &error) != GIF_OK) ok = false;
    return ok;
}
