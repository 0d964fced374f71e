// The page locator: finds the byte range one page occupies in a GIF file, for
// page deletion. It counts image descriptors only, from 1; a
// plain-text extension lies in the range of the image that follows it, and
// PAGE_LAST names the last image.
#ifndef GIFFLT_PAGE_LOCATOR_H
#define GIFFLT_PAGE_LOCATOR_H

#include <stdint.h>

// Pages are counted and bounded as gifread/page_bounds.h tells; for PAGE_LAST
// the last byte is the one before the point where the block walk ended, so
// that blocks behind the last image go with it.
//
// Returns 1 with *first and *last stored, or 0 when the page is not there, the
// file breaks off before it, or a stream read or position fails. The stream is
// read from offset 0 and left at no particular position.
int32_t LocatePage(const void* request, int32_t stream, int32_t pageNumber, int32_t* first, int32_t* last);

#endif
