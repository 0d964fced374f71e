#include "gifread/page_locator.h"

#include <string.h>

#include "frame/host_records.h"
#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/stream_reading.h"
#include "gifread/sub_blocks.h"

namespace {

enum : int32_t { OFFSET_NOT_SET = -1 };

// Reads the header and passes over the global colour table.
bool SkipHead(int32_t stream) {
    GifScreenHeader screen;
    if (!SeekTo(stream, 0)) return false;
    if (!ReadExact(stream, &screen, GIF_SCREEN_HEADER_BYTES)) return false;
    if (memcmp(screen.signature, "GIF", 3) != 0) return false;
    if (screen.screenFlags & GIF_COLOR_TABLE_PRESENT) {
        return StreamSeek(stream, ColorTableBytes(screen.screenFlags), STREAM_ORIGIN_CURRENT) >= 0;
    }
    return true;
}

// A page lies behind the screen header and ends at or after its first byte;
// anything else comes from a stream that reported a failed seek as a position,
// and deleting or moving such a range would wreck the file.
int32_t StoreRange(int32_t first, int32_t last, int32_t* firstOut, int32_t* lastOut) {
    if (first < static_cast<int32_t>(GIF_SCREEN_HEADER_BYTES) || last < first) return 0;
    *firstOut = first;
    *lastOut = last;
    return 1;
}

}  // namespace

int32_t LocatePage(const void* request, int32_t stream, int32_t pageNumber, int32_t* first, int32_t* last) {
    if (!SkipHead(stream)) return 0;
    int32_t pageFirst = OFFSET_NOT_SET;
    int32_t lastCompletedFirst = OFFSET_NOT_SET;
    int32_t imagesMet = 0;
    for (;;) {
        int32_t blockOffset = CurrentPosition(stream);
        if (blockOffset < 0) return 0;
        // The end of the file ends the walk as the trailer does; a failed
        // read is no end: the page behind it would be taken for the last.
        uint8_t introducer = GIF_TRAILER;
        int32_t delivered = StreamRead(stream, &introducer, 1);
        if (delivered < 0 || delivered > 1) return 0;
        if (delivered == 0) introducer = GIF_TRAILER;
        if (introducer == GIF_EXTENSION_INTRODUCER) {
            uint8_t label = 0;
            if (!ReadByte(stream, &label)) return 0;
            // Application extensions in front of the first page (the looping
            // extension) belong to the file, not to page 1.
            if (label != GIF_LABEL_APPLICATION && pageFirst == OFFSET_NOT_SET) pageFirst = blockOffset;
            if (ReadSubBlocks(request, stream, nullptr, nullptr) != 1) return 0;
        } else if (introducer == GIF_IMAGE_SEPARATOR) {
            if (pageFirst == OFFSET_NOT_SET) pageFirst = blockOffset;
            GifImageDescriptor image;
            if (!ReadExact(stream, &image, GIF_IMAGE_DESCRIPTOR_BYTES)) return 0;
            if (SkipImageData(request, stream, image.imageFlags) != 1) return 0;
            imagesMet += 1;
            if (imagesMet == pageNumber) {
                int32_t terminator = StreamSeek(stream, -1, STREAM_ORIGIN_CURRENT);
                return StoreRange(pageFirst, terminator, first, last);
            }
            if (pageNumber == PAGE_LAST) lastCompletedFirst = pageFirst;
            // Everything up to the next image belongs to the next page.
            pageFirst = CurrentPosition(stream);
            if (pageFirst < 0) return 0;
        } else {
            // The trailer, a zero byte in its place, a byte that is no
            // introducer, or the end of the file: the walk ends here, and the
            // last page runs up to the byte before.
            if (pageNumber == PAGE_LAST && imagesMet > 0) {
                return StoreRange(lastCompletedFirst, blockOffset - 1, first, last);
            }
            return 0;
        }
    }
}
