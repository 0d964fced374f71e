// The save target: whether a save adds its page to the existing file or
// starts a new one, the check an existing file must pass, and the stream.
#ifndef GIFFLT_SAVE_TARGET_H
#define GIFFLT_SAVE_TARGET_H

#include <stdint.h>

#include "frame/host_records.h"
#include "gifread/page_bounds.h"

// The pages of the existing file as its check found them, so that the new
// page can be placed without walking the file again.
struct ExistingPages {
    int32_t count = 0;   // images in front of the trailer
    PageRange requested;  // page pageNumber, when the file holds it
    // Where a page added behind the last image begins: the first block behind
    // that image (or, with no image, the first block that is no application
    // extension); not set when no such block stands in front of the trailer,
    // so that the new page begins with its own first block.
    int32_t addedPageFirst = PAGE_OFFSET_NOT_SET;
};

struct SaveTarget {
    int32_t stream;      // STREAM_OPEN_FAILED until a stream is open; the caller closes it
    bool addsToFile;     // the page goes over the trailer of the existing file
    int32_t pageOffset;  // where the page's blocks begin: the old trailer, or behind a new file's head
    int32_t tableBits;   // existing file: the screen descriptor's table bits
    PaletteEntry comparisonPalette[256];  // existing file: its global table, zeros without one
    ExistingPages pages;                  // existing file: its pages
};

// The existing file is tried when the page is to be added, inserted or
// replaced (pageNumber above 1, SAVE_APPEND in the stored saveFlags,
// OPT_REPLACE_PAGE or OPT_INSERT_PAGE). It must be a GIF stream that can be
// walked up to its trailer (or a zero byte in its place), with table bits
// equal to bitsPerPixel; the stream is then left standing on that byte. A
// file that cannot be opened for reading and writing, or that is empty, is
// created anew; so is every file the save does not add to.
//
// buffer holds STREAM_BUFFER_BYTES for reading the existing file.
//
// Returns FLT_OK with target->stream open, or, with no stream left open,
// FLT_ERR_FORMAT for an existing file that fails the check, FLT_ERR_BPP for one
// whose table bits differ (both files are left untouched), FLT_ERR_CREATE when
// the new file cannot be opened.
int32_t OpenSaveTarget(const SaveRequest* request, uint8_t* buffer, SaveTarget* target);

#endif
