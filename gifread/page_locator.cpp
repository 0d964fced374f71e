#include "gifread/page_locator.h"

#include <string.h>

#include "frame/host_records.h"
#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/page_bounds.h"
#include "gifread/stream_reading.h"
#include "gifread/sub_blocks.h"

namespace {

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

int32_t StoreRange(const PageRange& page, int32_t* first, int32_t* last) {
    if (!PageRangeSound(page)) return 0;
    *first = page.first;
    *last = page.last;
    return 1;
}

}  // namespace

int32_t LocatePage(const void* request, int32_t stream, int32_t pageNumber, int32_t* first, int32_t* last) {
    if (!SkipHead(stream)) return 0;
    PageBounds bounds;
    PageRange lastCompleted;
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
            NoteExtension(&bounds, blockOffset, label);
            if (ReadSubBlocks(request, stream, nullptr, nullptr) != 1) return 0;
        } else if (introducer == GIF_IMAGE_SEPARATOR) {
            NoteImage(&bounds, blockOffset);
            GifImageDescriptor image;
            if (!ReadExact(stream, &image, GIF_IMAGE_DESCRIPTOR_BYTES)) return 0;
            if (SkipImageData(request, stream, image.imageFlags) != 1) return 0;
            int32_t dataEnd = CurrentPosition(stream);
            if (dataEnd < 0) return 0;
            lastCompleted = NoteImageEnd(&bounds, dataEnd - 1);
            if (bounds.imagesMet == pageNumber) return StoreRange(lastCompleted, first, last);
        } else {
            // The trailer, a zero byte in its place, a byte that is no
            // introducer, or the end of the file: the walk ends here, and the
            // last page runs up to the byte before.
            if (pageNumber == PAGE_LAST && bounds.imagesMet > 0) {
                lastCompleted.last = blockOffset - 1;
                return StoreRange(lastCompleted, first, last);
            }
            return 0;
        }
    }
}
