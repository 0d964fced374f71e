// Page bounds: how a walk over a file's blocks divides them into pages, shared
// by the page locator and by the check a save makes of the file it adds to,
// so that both count pages and draw their edges alike.
//
// Pages are counted by image, from 1. A page's first byte is the first block
// after the previous page's image data (for page 1: the first block after the
// global colour table that is not an application extension, since the
// looping extension belongs to the file); its last byte is the terminator of
// its image data.
#ifndef GIFFLT_PAGE_BOUNDS_H
#define GIFFLT_PAGE_BOUNDS_H

#include <stdint.h>

#include "gifread/gif_records.h"

enum : int32_t { PAGE_OFFSET_NOT_SET = -1 };

struct PageRange {
    int32_t first = PAGE_OFFSET_NOT_SET;
    int32_t last = PAGE_OFFSET_NOT_SET;
};

struct PageBounds {
    int32_t pageFirst = PAGE_OFFSET_NOT_SET;  // where the page being walked begins, once a block of it is met
    int32_t imagesMet = 0;
};

// An extension block beginning at blockOffset.
inline void NoteExtension(PageBounds* bounds, int32_t blockOffset, uint8_t label) {
    if (label != GIF_LABEL_APPLICATION && bounds->pageFirst == PAGE_OFFSET_NOT_SET) bounds->pageFirst = blockOffset;
}

// An image descriptor beginning at blockOffset.
inline void NoteImage(PageBounds* bounds, int32_t blockOffset) {
    if (bounds->pageFirst == PAGE_OFFSET_NOT_SET) bounds->pageFirst = blockOffset;
}

// The image's data ended with its terminator at offset terminator: the page is
// complete, and everything up to the next image belongs to the next one.
// Returns the completed page.
inline PageRange NoteImageEnd(PageBounds* bounds, int32_t terminator) {
    PageRange page;
    page.first = bounds->pageFirst;
    page.last = terminator;
    bounds->imagesMet += 1;
    bounds->pageFirst = terminator + 1;
    return page;
}

// A page lies behind the screen header and ends at or after its first byte;
// anything else comes from a stream that reported a failed seek as a position,
// and deleting or moving such a range would wreck the file.
inline bool PageRangeSound(const PageRange& page) {
    return page.first >= static_cast<int32_t>(GIF_SCREEN_HEADER_BYTES) && page.last >= page.first;
}

#endif
