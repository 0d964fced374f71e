#include "encode/page_placement.h"

#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/page_locator.h"
#include "gifread/stream_reading.h"
#include "gifread/tail_move.h"

namespace {

struct PageRange {
    int32_t first = 0;
    int32_t last = 0;
};

bool Locate(const SaveRequest* request, int32_t stream, int32_t pageNumber, PageRange* range) {
    return LocatePage(request, stream, pageNumber, &range->first, &range->last) == 1;
}

// Copies count bytes from source to destination, in pieces of the buffer's
// size; the two ranges do not overlap.
int32_t CopyRange(int32_t stream, uint8_t* buffer, int32_t source, int32_t destination, int32_t count) {
    while (count > 0) {
        int32_t piece = count < PAGE_COPY_BUFFER_BYTES ? count : PAGE_COPY_BUFFER_BYTES;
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

// A read that came up short while the last page was sought makes an earlier
// page look last; moving that one would lose the pages behind it. The last
// page may begin before the new page's blocks (with blocks that stood behind
// the former last image), but it ends behind the new image's descriptor.
bool HoldsNewImage(const PageRange& lastPage, int64_t imageOffset) {
    return lastPage.first <= imageOffset && lastPage.last > imageOffset;
}

// The buffer is had before anything is moved, so that its failure leaves the
// file as it was written.
bool GetCopyBuffer(KernelBlock* buffer) {
    if (buffer->empty()) buffer->reset(KernAlloc(PAGE_COPY_BUFFER_BYTES));
    return !buffer->empty();
}

// Puts the last page, the new one, in front of page pageNumber: a gap of its
// size is opened there, the page is copied into it from where the gap moved
// it, and a trailer ends the file where that copy began.
int32_t InsertNewPage(const SaveRequest* request, int32_t stream, int32_t pageNumber, int64_t imageOffset,
                      KernelBlock* buffer) {
    PageRange target;
    PageRange newPage;
    if (!Locate(request, stream, pageNumber, &target) || !Locate(request, stream, PAGE_LAST, &newPage)) return 0;
    if (!HoldsNewImage(newPage, imageOffset)) return FLT_ERR_READ;
    int32_t size = newPage.last - newPage.first + 1;
    if (newPage.first > INT32_MAX - size) return FLT_ERR_WRITE;  // beyond what 32-bit offsets reach
    if (!GetCopyBuffer(buffer)) return FLT_ERR_NOMEM;
    int32_t result = MoveTail(request, stream, target.first, target.first + size);
    if (result != FLT_OK) return result;
    int32_t movedFirst = newPage.first + size;
    result = CopyRange(stream, buffer->bytes(), movedFirst, target.first, size);
    if (result != FLT_OK) return result;
    if (!SeekTo(stream, movedFirst)) return FLT_ERR_WRITE;
    const uint8_t trailer = GIF_TRAILER;
    if (StreamWrite(stream, &trailer, 1) != 1) return FLT_ERR_WRITE;
    return FLT_OK;
}

}  // namespace

int32_t PlaceNewPage(const SaveRequest* request, int32_t stream, int64_t imageOffset) {
    const SaveOptions* options = request->options;
    int32_t pageNumber = options->pageNumber;
    KernelBlock buffer;
    if (options->optionFlags & OPT_REPLACE_PAGE) {
        PageRange newPage;
        PageRange replaced;
        if (!Locate(request, stream, PAGE_LAST, &newPage) || !Locate(request, stream, pageNumber, &replaced)) {
            return 0;
        }
        if (!HoldsNewImage(newPage, imageOffset)) return FLT_ERR_READ;
        // Replacing the page just written would remove it: the file stays as
        // written, the new page last.
        if (replaced.first == newPage.first) return FLT_OK;
        if (!GetCopyBuffer(&buffer)) return FLT_ERR_NOMEM;
        int32_t result = MoveTail(request, stream, replaced.last + 1, replaced.first);
        if (result != FLT_OK) return result;
        imageOffset -= replaced.last + 1 - replaced.first;
    }
    return InsertNewPage(request, stream, pageNumber, imageOffset, &buffer);
}
