// Page placement: moves a page just written at the end of a file in front of
// an existing page (insert) or in its place (replace).
#ifndef GIFFLT_PAGE_PLACEMENT_H
#define GIFFLT_PAGE_PLACEMENT_H

#include <stdint.h>

#include "frame/host_records.h"

enum : int32_t { PAGE_COPY_BUFFER_BYTES = 10240 };

// Runs after the new page and the trailer have been written, on the stream
// still open for reading and writing; imageOffset is where the new page's
// image descriptor was written. Pages are counted as the page locator counts
// them (images only; PAGE_LAST the last). With OPT_REPLACE_PAGE page
// pageNumber is removed first and the new page takes its position; a replace
// naming the new page itself leaves the file as written. With OPT_INSERT_PAGE
// the new page goes in front of page pageNumber; the new trailer follows the
// former last page, with the stale copy of the new page behind it.
//
// Returns FLT_OK; 0 when a page it needs is not there, the file unchanged with
// the new page last; FLT_ERR_NOMEM when the copy buffer cannot be had, the
// file likewise unchanged; FLT_ERR_READ or FLT_ERR_WRITE when a move breaks
// off, the file then perhaps half moved. A last page that does not hold the
// image written is a read the stream got wrong: FLT_ERR_READ, nothing moved.
int32_t PlaceNewPage(const SaveRequest* request, int32_t stream, int64_t imageOffset);

#endif
