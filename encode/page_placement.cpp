#include "encode/page_placement.h"

#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/page_bounds.h"
#include "gifread/stream_reading.h"
#include "gifread/tail_move.h"

namespace {

// Page pageNumber as the check of the file counted its pages, the new page
// being the one behind them and PAGE_LAST.
bool FindPage(const ExistingPages& pages, int32_t pageNumber, const PageRange& newPage, PageRange* page) {
    if (pageNumber == PAGE_LAST || pageNumber == pages.count + 1) {
        *page = newPage;
        return true;
    }
    if (pageNumber < 1 || pageNumber > pages.count || !PageRangeSound(pages.requested)) return false;
    *page = pages.requested;
    return true;
}

// The new page begins where the walk left off behind the former last image,
// with blocks that stood behind it, or else with its own first block, the
// graphic control extension (no application extension, which would belong
// to the file); it ends with the terminator in front of the trailer that
// ends the file's bytes at end.
bool FindNewPage(int32_t end, const SaveTarget& target, PageRange* newPage) {
    newPage->first =
        target.pages.addedPageFirst != PAGE_OFFSET_NOT_SET ? target.pages.addedPageFirst : target.pageOffset;
    newPage->last = end - 2;
    return PageRangeSound(*newPage);
}

// Copies count bytes from source to destination, in pieces of the buffer's
// size; the two ranges do not overlap.
int32_t CopyRange(int32_t stream, uint8_t* buffer, int32_t capacity, int32_t source, int32_t destination,
                  int32_t count) {
    while (count > 0) {
        int32_t piece = count < capacity ? count : capacity;
        if (!SeekTo(stream, source)) return FLT_ERR_WRITE;
        if (!ReadExact(stream, buffer, piece)) return FLT_ERR_READ;
        if (!SeekTo(stream, destination)) return FLT_ERR_WRITE;
        if (StreamWrite(stream, buffer, piece) != piece) return FLT_ERR_WRITE;
        source += piece;
        destination += piece;
        count -= piece;
    }
    return FLT_OK;
}

// The new page's range holds the image descriptor that was written; a
// stream that tells another position than where the writes went would have
// the moves wreck the file.
bool HoldsNewImage(const PageRange& newPage, int64_t imageOffset) {
    return newPage.first <= imageOffset && newPage.last > imageOffset;
}

// Puts the new page, the last, in front of the page that begins at target: a
// gap of its size is opened there, the page is copied into it from where the
// gap moved it, and a trailer ends the file where that copy began, the file
// cut behind it.
int32_t InsertNewPage(int32_t stream, int32_t target, const PageRange& newPage, uint8_t* buffer, int32_t capacity) {
    int32_t size = newPage.last - newPage.first + 1;
    if (newPage.first > INT32_MAX - size) return FLT_ERR_WRITE;  // beyond what 32-bit offsets reach
    int32_t result = MoveTail(stream, target, target + size, buffer, capacity);
    if (result != FLT_OK) return result;
    int32_t movedFirst = newPage.first + size;
    result = CopyRange(stream, buffer, capacity, movedFirst, target, size);
    if (result != FLT_OK) return result;
    if (!SeekTo(stream, movedFirst)) return FLT_ERR_WRITE;
    const uint8_t trailer = GIF_TRAILER;
    if (StreamWrite(stream, &trailer, 1) != 1) return FLT_ERR_WRITE;
    // The rest of the moved copy lies behind the trailer, where readers take
    // it for garbage or fail on it: a stream that cuts at a zero-length
    // write ends the file here. What the callback makes of it is its own
    // matter.
    StreamWrite(stream, &trailer, 0);
    return FLT_OK;
}

}  // namespace

int32_t PlaceNewPage(const SaveRequest* request, int32_t stream, const SaveTarget& target, int64_t imageOffset,
                     int32_t end, uint8_t* buffer, int32_t capacity) {
    const SaveOptions* options = request->options;
    int32_t pageNumber = options->pageNumber;
    PageRange newPage;
    bool newPageFound = FindNewPage(end, target, &newPage);
    PageRange named;
    if (!FindPage(target.pages, pageNumber, newPage, &named)) return FLT_PAGE_NOT_PLACED;
    if (!newPageFound || !HoldsNewImage(newPage, imageOffset)) return FLT_ERR_READ;
    if (options->optionFlags & OPT_REPLACE_PAGE) {
        // Replacing the page just written would remove it: the file stays as
        // written, the new page last.
        if (named.first == newPage.first) return FLT_OK;
        int32_t result = MoveTail(stream, named.last + 1, named.first, buffer, capacity);
        if (result != FLT_OK) return result;
        // Everything behind the removed page moved down by its size: the
        // page that followed it now begins where it began, and so does the
        // place the new page goes to.
        int32_t removed = named.last + 1 - named.first;
        newPage.first -= removed;
        newPage.last -= removed;
    }
    return InsertNewPage(stream, named.first, newPage, buffer, capacity);
}
