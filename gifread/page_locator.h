// The page locator: finds the byte range one page occupies in a GIF file, for
// page deletion. It counts image descriptors only, from 1; a
// plain-text extension lies in the range of the image that follows it, and
// PAGE_LAST names the last image.
#ifndef GIFFLT_PAGE_LOCATOR_H
#define GIFFLT_PAGE_LOCATOR_H

#include <stdint.h>

#include "frame/stream_reader.h"
#include "gifread/page_bounds.h"

// Pages are counted and bounded as gifread/page_bounds.h tells; for PAGE_LAST
// the last byte is the one before the point where the block walk ended (the
// trailer, a zero byte, a byte that is no introducer or the end of the file),
// so that blocks behind the last image go with it.
//
// Returns true with *page stored, or false when the page is not there, the
// file breaks off before it, or a stream call fails. The file is read from
// offset 0.
bool LocatePage(StreamReader* reader, int32_t pageNumber, PageRange* page);

#endif
