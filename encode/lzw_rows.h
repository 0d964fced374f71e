// The rows of a page as the LZW encoder takes them: the image row order
// (sequential, or the four passes of an interlaced page), and the host's
// fetch of each row with its unpacking to one palette index per byte.
#ifndef GIFFLT_LZW_ROWS_H
#define GIFFLT_LZW_ROWS_H

#include <stdint.h>

#include "frame/host_records.h"

// Which image row comes next. row reaches height or beyond when the page is
// done.
struct RowOrder {
    int32_t row;
    int32_t pass;
    int32_t height;
    bool interlaced;
};

void AdvanceRow(RowOrder* order);

// What a row fetch hands to the host and to the row conversion.
struct RowSource {
    const SaveRequest* request;
    BitmapDescriptor* bitmap;
    BitmapDescriptor* prepared;
    uint8_t* rowBuffer;
    uint32_t saveFlags;
    uint32_t callbackParam1;
    uint32_t callbackParam2;
    PaletteInfo* paletteInfo;
};

// Fetches image row y from the host and unpacks it to one index per byte.
// Returns FLT_OK, the fetch's result when it is not 1, or FLT_ERR_BPP when a
// pixel of the page's width is at or above the clear code. pixelBits gets
// the OR of the row's pixels, or 0xFF where the clear code is above them all.
int32_t FetchImageRow(const RowSource& source, int32_t y, int32_t clearCode, uint32_t* pixelBits);

#endif
