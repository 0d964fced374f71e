// The fltSave worker: has the host prepare its bitmap, opens the target,
// writes the file head (for a new file) and the page's blocks, lets the LZW
// encoder pull the rows, ends the file, and moves the page into place when it
// is to be inserted or to replace another.
#include "encode/lzw_encoder.h"
#include "encode/page_placement.h"
#include "encode/save_blocks.h"
#include "encode/save_target.h"
#include "encode/stream_writing.h"
#include "frame/guards.h"
#include "frame/stream_reader.h"
#include "frame/stream_writer.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/gif_records.h"

namespace {

enum : int32_t { GIF_DIMENSION_LIMIT = 65535 };

// Pages of 1 to 8 bits; 0 lets the palette decide, which a global table
// written before the page cannot wait for.
bool BitsPerPixelSavable(const SaveRequest* request) {
    int32_t bits = request->bitsPerPixel;
    if (bits < 0 || bits > 8) return false;
    return bits > 0 || (request->options->optionFlags & OPT_GLOBAL_PALETTE) == 0;
}

// The descriptor's fields are 16 bits wide, and a page has at least one row
// of one pixel.
bool GeometrySavable(const BitmapDescriptor* bitmap) {
    return bitmap->width >= 1 && bitmap->width <= GIF_DIMENSION_LIMIT && bitmap->height >= 1 &&
           bitmap->height <= GIF_DIMENSION_LIMIT;
}

// The image descriptor takes the prepared bitmap's size while the rows and
// the pixels of each come from the saved bitmap: of any other sizes the data
// would hold more or fewer pixels than the descriptor says, a page no reader
// can decode as it was meant.
bool SameGeometry(const BitmapDescriptor* bitmap, const BitmapDescriptor* prepared) {
    return bitmap->width == prepared->width && bitmap->height == prepared->height;
}

// Long enough for a row as either bitmap stores it and for one index byte per
// pixel of either width, which is what the encoder reads.
uint32_t RowBufferBytes(const BitmapDescriptor* bitmap, const BitmapDescriptor* prepared) {
    uint32_t sizes[4] = {static_cast<uint32_t>(bitmap->bytesPerLine), static_cast<uint32_t>(prepared->bytesPerLine),
                         static_cast<uint32_t>(prepared->width), static_cast<uint32_t>(bitmap->width)};
    uint32_t largest = 0;
    for (uint32_t size : sizes) largest = size > largest ? size : largest;
    return largest;
}

bool PlacesPage(const SaveRequest* request) {
    return (request->saveFlags & SAVE_APPEND) == 0 &&
           (request->options->optionFlags & (OPT_REPLACE_PAGE | OPT_INSERT_PAGE)) != 0;
}

}  // namespace

int32_t SavePage(SaveRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    if (request->options == nullptr) return FLT_ERR_PARAM;
    if (!BitsPerPixelSavable(request)) return FLT_ERR_BPP;

    // Given back in the reverse order of these lines: the stream closed, the
    // blocks freed, the host's bitmap released last.
    LentBitmap lent(request);
    KernelBlock rowBuffer;
    KernelBlock hashKeys;
    KernelBlock hashCodes;
    KernelBlock streamBuffer;
    OpenStream stream(STREAM_OPEN_FAILED);

    int32_t prepareResult = lent.Prepare();
    request->saveFlags = lent.flags;
    if (prepareResult < 1) return prepareResult;
    BitmapDescriptor* bitmap = request->bitmap;
    BitmapDescriptor* prepared = lent.prepared;
    PaletteInfo* paletteInfo = lent.paletteInfo;
    if (prepared == nullptr || paletteInfo == nullptr) return FLT_ERR_PARAM;
    if (!GeometrySavable(bitmap) || !GeometrySavable(prepared)) return FLT_ERR_PARAM;
    if (!SameGeometry(bitmap, prepared)) return FLT_ERR_PARAM;

    // Zero-filled, so that a host's fetch that writes less of the row than
    // the encoder reads leaves zeros there, never what the block held before.
    rowBuffer.Reset(KernCalloc(RowBufferBytes(bitmap, prepared), 1));
    if (rowBuffer.Empty()) return FLT_ERR_NOMEM;
    // Had before the target is opened: a page's blocks written over the
    // trailer of an existing file and then left without data would break
    // the pages it holds.
    hashKeys.Reset(KernAlloc(LZW_HASH_TABLE_BYTES));
    if (hashKeys.Empty()) return FLT_ERR_NOMEM;
    hashCodes.Reset(KernAlloc(LZW_HASH_TABLE_BYTES));
    if (hashCodes.Empty()) return FLT_ERR_NOMEM;
    streamBuffer.Reset(KernAlloc(STREAM_BUFFER_BYTES));
    if (streamBuffer.Empty()) return FLT_ERR_NOMEM;

    SaveTarget target;
    int32_t result = OpenSaveTarget(request, streamBuffer.Bytes(), &target);
    if (result != FLT_OK) return result;
    stream.Adopt(target.stream);

    LzwEncoder encoder{};
    encoder.maxCodeSize = LZW_MAX_CODE_BITS;
    encoder.codeLimit = LZW_CODE_LIMIT;
    encoder.hashSize = LZW_HASH_SIZE;
    encoder.bitBuffer = 0;
    encoder.bitCount = 0;
    int32_t minimumCodeSize = request->bitsPerPixel <= 1 ? 2 : request->bitsPerPixel;

    // The check of an existing file is done with the buffer: it now
    // gathers what the save writes, from where the page goes.
    StreamWriter writer;
    StreamWriterInit(&writer, stream.Handle(), streamBuffer.Bytes(), STREAM_BUFFER_BYTES,
                     target.addsToFile ? target.pageOffset : 0);
    if (!target.addsToFile) {
        result = WriteFileHead(request, &writer, prepared, paletteInfo, &target);
        if (result != FLT_OK) return result;
    }
    result = WritePageBlocks(request, &writer, prepared, paletteInfo, target);
    if (result != FLT_OK) return result;
    result = WriteByte(&writer, static_cast<uint8_t>(minimumCodeSize));
    if (result != FLT_OK) return result;

    result = LzwEncodeImage(request, &encoder, minimumCodeSize + 1, &writer, bitmap, prepared, rowBuffer.Bytes(),
                            request->saveFlags, request->callbackParam1, request->callbackParam2,
                            static_cast<int32_t*>(hashKeys.Get()), static_cast<int32_t*>(hashCodes.Get()),
                            paletteInfo);
    // The file ends after the data even when the host stopped the rows; a
    // stream that already failed a write takes nothing more.
    if (result != FLT_ERR_WRITE) {
        const uint8_t dataEnd[2] = {0x00, GIF_TRAILER};
        int32_t ended = WriteBytes(&writer, dataEnd, 2);
        if (result == FLT_OK) result = ended;
    }
    if (!FlushWriter(&writer) && result == FLT_OK) result = FLT_ERR_WRITE;
    hashCodes.Free();
    hashKeys.Free();

    if (result == FLT_OK && PlacesPage(request)) {
        int64_t imageOffset = target.pageOffset + PageBlocksBeforeImage(request);
        result = PlaceNewPage(request, stream.Handle(), target, imageOffset, writer.position, streamBuffer.Bytes(),
                              STREAM_BUFFER_BYTES);
    }
    return result;
}
