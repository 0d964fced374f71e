#include "encode/save_target.h"

#include <string.h>

#include "frame/guards.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "gifread/block_walk.h"
#include "gifread/gif_records.h"

namespace {

bool TriesExistingFile(const SaveRequest* request) {
    const SaveOptions* options = request->options;
    return options->pageNumber > 1 || (request->saveFlags & SAVE_APPEND) != 0 ||
           (options->optionFlags & (OPT_REPLACE_PAGE | OPT_INSERT_PAGE)) != 0;
}

// Walks the blocks up to the trailer, or a zero byte in its place, noting
// the pages met on the way: the new page's blocks go over that byte. False
// for a file that ends otherwise or cannot be read.
bool WalkToTrailer(const SaveRequest* request, StreamReader* reader, ExistingPages* pages, int32_t* trailer) {
    PageBounds bounds;
    for (;;) {
        GifBlock block;
        if (NextBlock(reader, &block) != FLT_OK) return false;
        switch (block.kind) {
            case GIF_BLOCK_END:
                if (block.end != GIF_END_TRAILER && block.end != GIF_END_ZERO_BYTE) return false;
                pages->count = bounds.imagesMet;
                pages->addedPageFirst = bounds.pageFirst;
                *trailer = block.offset;
                return true;
            case GIF_BLOCK_IMAGE: {
                NoteImage(&bounds, block.offset);
                if (PassOverImageData(reader, block.image) != FLT_OK) return false;
                PageRange page = NoteImageEnd(&bounds, ReaderPosition(reader) - 1);
                if (bounds.imagesMet == request->options->pageNumber) pages->requested = page;
                break;
            }
            default:
                NoteExtension(&bounds, block.offset, block.label);
                if (PassOverSubBlocks(reader) != FLT_OK) return false;
                break;
        }
    }
}

// Reads the existing file's head into the target and walks it to its
// trailer, where it leaves the stream. Sets *empty, and reads nothing more,
// for a file of 0 bytes.
int32_t CheckExistingFile(const SaveRequest* request, StreamReader* reader, SaveTarget* target, bool* empty) {
    GifScreenHeader screen;
    int32_t result = ReadGifHead(reader, &screen, target->comparisonPalette);
    // Only the end of the stream at offset 0 makes an empty file: a read that
    // merely failed must not get the pages written over.
    if (result == FLT_ERR_READ && ReaderPosition(reader) == 0 && ReaderAtStreamEnd(reader)) {
        *empty = true;
        return FLT_OK;
    }
    if (result != FLT_OK) return FLT_ERR_FORMAT;
    // The size field counts whether or not the table is there.
    target->tableBits = (screen.screenFlags & GIF_COLOR_TABLE_SIZE) + 1;
    if (!WalkToTrailer(request, reader, &target->pages, &target->pageOffset)) return FLT_ERR_FORMAT;
    if (!ReaderSeek(reader, target->pageOffset) || !ReaderLeaveStream(reader)) return FLT_ERR_FORMAT;
    return FLT_OK;
}

// Tries to add to the existing file. Returns true when the save's target is
// settled (*result tells how), false when a new file is to be written.
bool TryExistingFile(const SaveRequest* request, uint8_t* buffer, SaveTarget* target, int32_t* result) {
    OpenStream existing(StreamOpen(request->fileName, STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE));
    if (existing.Failed()) return false;  // not there: created anew
    StreamReader reader;
    // A stream just opened stands at its start.
    StreamReaderInit(&reader, existing.Handle(), buffer, STREAM_BUFFER_BYTES, 0);
    bool empty = false;
    *result = CheckExistingFile(request, &reader, target, &empty);
    // A file that cannot take the page is left as it is rather than written
    // over, which would lose the pages it holds.
    if (*result != FLT_OK) return true;
    if (empty) return false;
    if (target->tableBits != request->bitsPerPixel) {
        *result = FLT_ERR_BPP;
        return true;
    }
    target->addsToFile = true;
    target->stream = existing.Release();
    return true;
}

}  // namespace

int32_t OpenSaveTarget(const SaveRequest* request, uint8_t* buffer, SaveTarget* target) {
    target->stream = STREAM_OPEN_FAILED;
    target->addsToFile = false;
    target->pageOffset = 0;
    target->tableBits = 0;
    memset(target->comparisonPalette, 0, sizeof target->comparisonPalette);
    target->pages = ExistingPages();
    int32_t result = FLT_OK;
    if (TriesExistingFile(request) && TryExistingFile(request, buffer, target, &result)) return result;
    target->stream = StreamOpen(request->fileName, STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ);
    return target->stream == STREAM_OPEN_FAILED ? FLT_ERR_CREATE : FLT_OK;
}
