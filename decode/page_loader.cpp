// The fltLoad worker: decodes the page that the file's cached parse state
// describes into the host's bitmap and hands its rows to the host, one at a
// time. Memory stays bounded by one row: the stream's buffer, the code table,
// the pixel stack and the row buffer; an interlaced page that is delivered
// top to bottom is first collected in the bitmap's own storage.
#include <string.h>

#include "decode/lzw_decoder.h"
#include "decode/pack_row.h"
#include "decode/page_attributes.h"
#include "decode/plain_text_page.h"
#include "decode/row_delivery.h"
#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/block_walk.h"
#include "gifread/graphic_control.h"
#include "gifread/stream_walker.h"

namespace {

enum : int32_t { MIN_ROW_BUFFER_BYTES = 4 };

// A row buffer holds a row of either width at one byte per pixel, four bytes
// of room per pixel, and at least the bytesPerLine that is handed on with it.
// Zero when the size does not fit a block.
uint32_t RowBufferBytes(const BitmapDescriptor* bitmap, const GifImageDescriptor& image) {
    int64_t widest = image.width > bitmap->width ? image.width : bitmap->width;
    int64_t bytes = 4 * widest;
    if (bitmap->bytesPerLine > bytes) bytes = bitmap->bytesPerLine;
    if (bytes < MIN_ROW_BUFFER_BYTES) bytes = MIN_ROW_BUFFER_BYTES;
    return bytes > 0x7FFFFFFF ? 0 : static_cast<uint32_t>(bytes);
}

// About what the stream holds of the page from its graphic control on: the
// blocks in front of the data, a local table, and data of a quarter more a
// pixel than the page loaded last had, or without one of a byte and a
// quarter a pixel, which LZW seldom exceeds. Read in one piece for a small
// page; a larger one fills the buffer.
int32_t ExpectedPageBytes(const GifStreamState* state) {
    int64_t bytes = state->dataOffset - (state->gceOffset != 0 ? state->gceOffset : state->dataOffset);
    if (state->image.imageFlags & GIF_COLOR_TABLE_PRESENT) bytes += ColorTableBytes(state->image.imageFlags);
    int64_t pixels = static_cast<int64_t>(state->image.width) * state->image.height;
    int64_t data = state->dataBytesPer64Pixels != 0 ? pixels * state->dataBytesPer64Pixels / 64 : pixels;
    bytes += data + data / 4 + 1024;
    return bytes < INT32_MAX ? static_cast<int32_t>(bytes) : INT32_MAX;
}

// Keeps how much image data the page loaded to its end had for each pixel,
// past its local table, which ExpectedPageBytes counts apart, for the next
// load.
void NoteDataBytes(GifStreamState* state) {
    int64_t pixels = static_cast<int64_t>(state->image.width) * state->image.height;
    int64_t dataStart = state->dataOffset;
    if (state->image.imageFlags & GIF_COLOR_TABLE_PRESENT) dataStart += ColorTableBytes(state->image.imageFlags);
    if (pixels == 0 || state->resumeOffset <= dataStart) return;
    int64_t perPixels = (state->resumeOffset - dataStart) * 64 / pixels + 1;
    state->dataBytesPer64Pixels = static_cast<uint8_t>(perPixels < UINT8_MAX ? perPixels : UINT8_MAX);
}

// Decodes the rows in stored order. Each goes to the bitmap's storage when
// collecting, else to the row callback, whose result other than 1 ends the
// load (2 goes on while an interlaced page is delivered in stored order).
int32_t DecodeRows(const LoadRequest* request, StreamReader* reader, LzwDecoder* decoder, uint8_t* row,
                   bool interlaced, bool collect) {
    BitmapDescriptor* bitmap = request->bitmap;
    int32_t rowsLeft = bitmap->height - 1;
    StoredRowOrder order;
    bool more = FirstStoredRow(&order, interlaced, bitmap->height);
    while (more) {
        int32_t result = LzwDecodeRow(decoder, reader, row, bitmap->width);
        if (result != FLT_OK) return result;
        if (bitmap->bitsPerPixel < 8) PackRow(row, bitmap->width, bitmap->bitsPerPixel);
        if (collect) {
            BitmapPutRow(bitmap, row, order.row, bitmap->bytesPerLine);
        } else {
            result = DeliverRow(request, row, order.row, RowFlags(order.row, rowsLeft == 0));
            rowsLeft -= 1;
            if (result != FLT_OK && !(interlaced && result == ROW_CONTINUE_INTERLACED)) return result;
        }
        more = NextStoredRow(&order);
    }
    return FLT_OK;
}

// After the rows: passes over what is left of the image data and records
// where the page's data ended, so that describing the next page resumes
// there. When the end cannot be found the resume point stays unset, and the
// next description walks from this page's block instead. After a failed read
// the stream stands at no known size byte, so the end is not sought at all:
// passing over "the rest" from there could take a data byte for the end.
void FinishImageData(StreamReader* reader, const LzwCodeReader& codes, int32_t decodeResult, GifStreamState* state) {
    bool endFound =
        codes.terminatorSeen || (decodeResult != FLT_ERR_READ && PassOverSubBlocks(reader) == FLT_OK);
    state->resumeOffset = endFound ? ReaderPosition(reader) : 0;
    if (endFound) NoteDataBytes(state);
}

// The decoder's two blocks and the row buffer, in one block: the entries
// first, then the stage and byte stack, then the row.
enum : uint32_t { DECODER_BLOCKS_BYTES = LZW_STACK_BYTES + LZW_TABLE_BYTES };

// A load keeps its kernel memory below 160 KiB, the cached state of the page
// included, wherever the decoder's blocks and the row leave room for a
// stream buffer of at least 4 KiB: a wide page reads its stream in smaller
// pieces.
enum : uint32_t {
    LOAD_BLOCK_LIMIT_BYTES = 160 * 1024 - 2048,
    SMALLEST_LOAD_BUFFER_BYTES = 4096,
};

uint32_t LoadBufferBytes(uint32_t decodingBytes) {
    if (decodingBytes + SMALLEST_LOAD_BUFFER_BYTES > LOAD_BLOCK_LIMIT_BYTES) return SMALLEST_LOAD_BUFFER_BYTES;
    uint32_t room = LOAD_BLOCK_LIMIT_BYTES - decodingBytes;
    return room < uint32_t{STREAM_BUFFER_BYTES} ? room : uint32_t{STREAM_BUFFER_BYTES};
}

// The bytes of the decoder's blocks and the row for the page; 0 when they do
// not fit a block.
uint32_t DecodingBytes(const BitmapDescriptor* bitmap, const GifImageDescriptor& image) {
    uint32_t rowBytes = RowBufferBytes(bitmap, image);
    if (rowBytes == 0 || rowBytes > UINT32_MAX - DECODER_BLOCKS_BYTES - STREAM_BUFFER_BYTES) return 0;
    return DECODER_BLOCKS_BYTES + rowBytes;
}

// The image data: the reader stands on the minimum code size byte. decoding
// holds the decoder's blocks and the row, or is null when they are still to
// be had.
int32_t DecodeImage(const LoadRequest* request, StreamReader* reader, GifStreamState* state, bool collect,
                    uint8_t* decoding) {
    uint8_t minCodeSize = 0;
    if (!ReadOneByte(reader, &minCodeSize)) return FLT_ERR_READ;
    uint32_t bytes = DecodingBytes(request->bitmap, state->image);
    KernelBlock own;
    if (decoding == nullptr) {
        own.Reset(bytes != 0 ? KernAlloc(bytes) : nullptr);
        if (own.Empty()) return FLT_ERR_NOMEM;
        decoding = own.Bytes();
    }
    uint8_t* row = decoding + DECODER_BLOCKS_BYTES;
    // A row that the end code cuts short keeps what the buffer held: never
    // bytes the host has not been given before.
    memset(row, 0, bytes - DECODER_BLOCKS_BYTES);
    if (minCodeSize > LZW_MAX_CODE_SIZE) return FLT_ERR_FORMAT;

    LzwDecoder decoder;
    LzwDecoderInit(&decoder, minCodeSize, decoding + LZW_STACK_BYTES, decoding);
    bool interlaced = (state->image.imageFlags & GIF_INTERLACED) != 0;
    int32_t result = DecodeRows(request, reader, &decoder, row, interlaced, collect);
    FinishImageData(reader, decoder.codes, result, state);
    return result;
}

// Everything that needs the stream: the page's attributes, then its rows.
// Rows collected in the bitmap's storage are left there for delivery after
// the stream is closed and the decoding blocks are freed. An image page
// whose state is cached has one block for the whole load: the decoder's
// blocks, the row and the stream's buffer; otherwise the stream's buffer
// comes first, for the walk, and the rest once the page is known.
int32_t DecodePage(const LoadRequest* request, BitmapStorage* collected) {
    BitmapDescriptor* bitmap = request->bitmap;
    BitmapRowAccess collecting;  // ends after the stream is closed
    OpenStream stream(StreamOpen(request->fileName, STREAM_MODE_READ, STREAM_PERMIT_READ));
    if (stream.Failed()) return FLT_ERR_OPEN;
    ReadCache* cache = request->readCache;
    const GifStreamState* known = static_cast<const GifStreamState*>(cache->streamState);
    uint32_t decodingBytes = 0;
    if (known != nullptr && !known->plainTextPage) {
        decodingBytes = DecodingBytes(bitmap, known->image);
        if (decodingBytes == 0) return FLT_ERR_NOMEM;
    }
    uint32_t bufferBytes = decodingBytes != 0 ? LoadBufferBytes(decodingBytes) : uint32_t{STREAM_BUFFER_BYTES};
    KernelBlock blocks(KernAlloc(decodingBytes + bufferBytes));
    if (blocks.Empty()) return FLT_ERR_NOMEM;
    uint8_t* decoding = decodingBytes != 0 ? blocks.Bytes() : nullptr;
    StreamReader reader;
    // A stream just opened stands at its start.
    StreamReaderInit(&reader, stream.Handle(), blocks.Bytes() + decodingBytes, static_cast<int32_t>(bufferBytes), 0);

    if (cache->streamState == nullptr) {
        if (request->fileOptions == nullptr || request->fileInfo == nullptr) return FLT_ERR_PARAM;
        int32_t result = WalkStream(&reader, request->fileOptions, request->fileInfo, cache);
        if (result != FLT_OK) return result;
    }
    GifStreamState* state = static_cast<GifStreamState*>(cache->streamState);

    ReaderExpect(&reader, ExpectedPageBytes(state));
    uint8_t transparentIndex = 0;
    if (state->gceOffset != 0) {
        GraphicControl control;
        int32_t result = ReadGraphicControl(&reader, state->gceOffset, &control);
        if (result != FLT_OK) return result;
        ApplyGraphicControl(bitmap, control);
        transparentIndex = control.transparentIndex;
    }
    if (!ReaderSeek(&reader, state->dataOffset)) return FLT_ERR_READ;
    PagePalette palette;
    int32_t result = ReadPagePalette(&reader, state, bitmap->bitsPerPixel, &palette);
    if (result != FLT_OK) return result;

    bool interlaced = (state->image.imageFlags & GIF_INTERLACED) != 0;
    bool collect = interlaced && request->loadDirect == 0;
    if (collect) {
        result = BitmapAllocStorage(bitmap, 1);
        if (result != 1) return result;
        collected->Adopt(bitmap);
        collecting.Begin(bitmap);
    }
    DescribeLoadedBitmap(bitmap, palette, transparentIndex, state->image);

    if (state->plainTextPage) return RenderPlainTextPage(request, &reader, state);
    return DecodeImage(request, &reader, state, collect, decoding);
}

// Delivers the collected rows of an interlaced page top to bottom.
int32_t DeliverCollectedRows(const LoadRequest* request) {
    BitmapDescriptor* bitmap = request->bitmap;
    uint32_t rowBytes = bitmap->bytesPerLine > MIN_ROW_BUFFER_BYTES ? bitmap->bytesPerLine : MIN_ROW_BUFFER_BYTES;
    KernelBlock row(KernAlloc(rowBytes));
    if (row.Empty()) return FLT_ERR_NOMEM;
    BitmapRowAccess access;  // ends before the buffer is freed
    access.Begin(bitmap);
    for (int32_t r = 0; r < bitmap->height; ++r) {
        BitmapGetRow(bitmap, row.Bytes(), r, bitmap->bytesPerLine);
        int32_t result = DeliverRow(request, row.Bytes(), r, RowFlags(r, r == bitmap->height - 1));
        if (result != FLT_OK) return result;
    }
    return FLT_OK;
}

}  // namespace

int32_t LoadPage(LoadRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    if (request->bitmap == nullptr || request->readCache == nullptr || request->rowCallback == nullptr) {
        return FLT_ERR_PARAM;
    }
    // Rows are packed at 1 to 8 bits, and the grey palette has 2 to 256 entries.
    int32_t bitsPerPixel = request->bitmap->bitsPerPixel;
    if (bitsPerPixel < 1 || bitsPerPixel > 8) return FLT_ERR_BPP;

    BitmapStorage collected;  // given back last, on every path
    int32_t result = DecodePage(request, &collected);
    if (collected.Held() && result == FLT_OK) result = DeliverCollectedRows(request);
    return result;
}
