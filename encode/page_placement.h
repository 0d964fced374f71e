// Page placement: moves a page just written at the end of a file in front of
// an existing page (insert) or in its place (replace).
#ifndef GIFFLT_PAGE_PLACEMENT_H
#define GIFFLT_PAGE_PLACEMENT_H

#include <stdint.h>

#include "encode/save_target.h"
#include "frame/host_records.h"

// Runs after the new page and the trailer have been written and flushed, on
// the stream still open for reading and writing; the file's bytes end at end,
// and imageOffset is where the new page's image descriptor was written. Pages
// are those that the check of the existing file found (target.pages; none for
// a new file), counted as the page locator counts them, the new page behind
// them (PAGE_LAST names it): the file is not walked again. With
// OPT_REPLACE_PAGE page pageNumber is removed first and the new page takes its
// position; a replace naming the new page itself leaves the file as written.
// With OPT_INSERT_PAGE the new page goes in front of page pageNumber; the new
// trailer follows the former last page, and a zero-length write cuts the
// stale copy of the new page behind it (a stream that does not cut keeps it).
// The bytes move in pieces of the caller's buffer.
//
// Returns FLT_OK; FLT_PAGE_NOT_PLACED when a page it needs is not there, the
// file unchanged with the new page last; FLT_ERR_READ or FLT_ERR_WRITE when a
// move breaks off, the file then perhaps half moved. Offsets that do not show
// the new page where it was written give FLT_ERR_READ, nothing moved.
int32_t PlaceNewPage(const SaveRequest* request, int32_t stream, const SaveTarget& target, int64_t imageOffset,
                     int32_t end, uint8_t* buffer, int32_t capacity);

#endif
