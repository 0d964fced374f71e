#include "encode/save_target.h"

#include <string.h>

#include "frame/guards.h"
#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/stream_reading.h"
#include "gifread/sub_blocks.h"

namespace {

bool TriesExistingFile(const SaveRequest* request) {
    const SaveOptions* options = request->options;
    return options->pageNumber > 1 || (request->saveFlags & SAVE_APPEND) != 0 ||
           (options->optionFlags & (OPT_REPLACE_PAGE | OPT_INSERT_PAGE)) != 0;
}

// Walks the blocks up to the trailer, or a zero byte in its place, and steps
// back onto it: the new page's blocks go over that byte. Notes the pages met
// on the way. Returns the trailer's offset, or -1.
int32_t WalkToTrailer(const SaveRequest* request, int32_t stream, ExistingPages* pages) {
    PageBounds bounds;
    for (;;) {
        // A block's offset matters only until the first page has begun; from
        // then on the pages' edges lie behind the images.
        int32_t blockOffset = PAGE_OFFSET_NOT_SET;
        if (bounds.pageFirst == PAGE_OFFSET_NOT_SET) {
            blockOffset = CurrentPosition(stream);
            if (blockOffset < 0) return -1;
        }
        uint8_t introducer = 0;
        if (!ReadByte(stream, &introducer)) return -1;
        switch (introducer) {
            case GIF_TRAILER:
            case 0x00: {
                int32_t trailer = StreamSeek(stream, -1, STREAM_ORIGIN_CURRENT);
                if (trailer < static_cast<int32_t>(GIF_SCREEN_HEADER_BYTES)) return -1;
                pages->count = bounds.imagesMet;
                pages->addedPageFirst = bounds.pageFirst;
                return trailer;
            }
            case GIF_EXTENSION_INTRODUCER: {
                uint8_t label = 0;
                if (!ReadByte(stream, &label)) return -1;
                NoteExtension(&bounds, blockOffset, label);
                if (ReadSubBlocks(request, stream, nullptr, nullptr) != 1) return -1;
                break;
            }
            case GIF_IMAGE_SEPARATOR: {
                NoteImage(&bounds, blockOffset);
                GifImageDescriptor image;
                if (!ReadExact(stream, &image, GIF_IMAGE_DESCRIPTOR_BYTES)) return -1;
                if (SkipImageData(request, stream, image.imageFlags) != 1) return -1;
                int32_t dataEnd = CurrentPosition(stream);
                if (dataEnd < 0) return -1;
                PageRange page = NoteImageEnd(&bounds, dataEnd - 1);
                if (bounds.imagesMet == request->options->pageNumber) pages->requested = page;
                break;
            }
            default:
                return -1;  // not a GIF block
        }
    }
}

// Reads the existing file's head into the target and walks it to its
// trailer. Sets *empty, and reads nothing more, for a file of 0 bytes.
int32_t CheckExistingFile(const SaveRequest* request, int32_t stream, SaveTarget* target, bool* empty) {
    GifScreenHeader screen;
    if (!SeekTo(stream, 0)) return FLT_ERR_FORMAT;
    int32_t delivered = StreamRead(stream, &screen, GIF_SCREEN_HEADER_BYTES);
    // Only the end of the stream at offset 0 makes an empty file: a read that
    // merely failed must not get the pages written over.
    if (delivered == 0 && StreamSeek(stream, 0, STREAM_ORIGIN_END) == 0) {
        *empty = true;
        return FLT_OK;
    }
    if (delivered != static_cast<int32_t>(GIF_SCREEN_HEADER_BYTES)) return FLT_ERR_FORMAT;
    if (memcmp(screen.signature, "GIF", 3) != 0) return FLT_ERR_FORMAT;
    // The size field counts whether or not the table is there.
    target->tableBits = (screen.screenFlags & GIF_COLOR_TABLE_SIZE) + 1;
    if (screen.screenFlags & GIF_COLOR_TABLE_PRESENT) {
        if (!ReadColorTable(stream, 1 << target->tableBits, target->comparisonPalette)) return FLT_ERR_FORMAT;
    }
    target->pageOffset = WalkToTrailer(request, stream, &target->pages);
    if (target->pageOffset < 0) return FLT_ERR_FORMAT;
    return FLT_OK;
}

// Tries to add to the existing file. Returns true when the save's target is
// settled (*result tells how), false when a new file is to be written.
bool TryExistingFile(const SaveRequest* request, SaveTarget* target, int32_t* result) {
    OpenStream existing(StreamOpen(request->fileName, STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE));
    if (existing.Failed()) return false;  // not there: created anew
    bool empty = false;
    *result = CheckExistingFile(request, existing.Handle(), target, &empty);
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

int32_t OpenSaveTarget(const SaveRequest* request, SaveTarget* target) {
    target->stream = STREAM_OPEN_FAILED;
    target->addsToFile = false;
    target->pageOffset = 0;
    target->tableBits = 0;
    memset(target->comparisonPalette, 0, sizeof target->comparisonPalette);
    target->pages = ExistingPages();
    int32_t result = FLT_OK;
    if (TriesExistingFile(request) && TryExistingFile(request, target, &result)) return result;
    target->stream = StreamOpen(request->fileName, STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ);
    return target->stream == STREAM_OPEN_FAILED ? FLT_ERR_CREATE : FLT_OK;
}
