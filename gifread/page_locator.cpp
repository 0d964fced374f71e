#include "gifread/page_locator.h"

#include "frame/host_records.h"
#include "gifread/block_walk.h"
#include "gifread/gif_records.h"

namespace {

bool StoreRange(const PageRange& range, PageRange* page) {
    if (!PageRangeSound(range)) return false;
    *page = range;
    return true;
}

}  // namespace

bool LocatePage(StreamReader* reader, int32_t pageNumber, PageRange* page) {
    GifScreenHeader screen;
    if (ReadGifHead(reader, &screen, nullptr) != FLT_OK) return false;
    PageBounds bounds;
    PageRange lastCompleted;
    for (;;) {
        GifBlock block;
        // A failed read is no end: the page behind it would be taken for
        // the last.
        if (NextBlock(reader, &block) != FLT_OK) return false;
        switch (block.kind) {
            case GIF_BLOCK_IMAGE:
                NoteImage(&bounds, block.offset);
                if (PassOverImageData(reader, block.image) != FLT_OK) return false;
                lastCompleted = NoteImageEnd(&bounds, ReaderPosition(reader) - 1);
                if (bounds.imagesMet == pageNumber) return StoreRange(lastCompleted, page);
                break;
            case GIF_BLOCK_END:
                // Whatever ends the blocks ends the last page: the byte
                // before it is the page's last.
                if (pageNumber == PAGE_LAST && bounds.imagesMet > 0) {
                    lastCompleted.last = block.offset - 1;
                    return StoreRange(lastCompleted, page);
                }
                return false;
            default:
                NoteExtension(&bounds, block.offset, block.label);
                if (PassOverSubBlocks(reader) != FLT_OK) return false;
                break;
        }
    }
}
