#include "encode/lzw_rows.h"

#include <string.h>

#include "frame/kernel_library.h"

namespace {

// The rows of an interlaced page come in four passes: every eighth row from
// 0, every eighth from 4, every fourth from 2, every second from 1.
const int32_t PASS_START[4] = {0, 4, 2, 1};
const int32_t PASS_STEP[4] = {8, 8, 4, 2};

// The OR of the row's pixels, four a step.
uint32_t RowPixelBits(const uint8_t* row, int32_t width) {
    uint32_t seen = 0;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        uint32_t four;
        memcpy(&four, row + x, 4);
        seen |= four;
    }
    for (; x < width; ++x) seen |= row[x];
    seen |= seen >> 16;
    seen |= seen >> 8;
    return seen & 0xFF;
}

}  // namespace

void AdvanceRow(RowOrder* order) {
    if (!order->interlaced) {
        ++order->row;
        return;
    }
    order->row += PASS_STEP[order->pass];
    while (order->row >= order->height && order->pass < 3) {
        ++order->pass;
        order->row = PASS_START[order->pass];
    }
}

int32_t FetchImageRow(const RowSource& source, int32_t y, int32_t clearCode, uint32_t* pixelBits) {
    BitmapDescriptor* bitmap = source.bitmap;
    int32_t bitmapRow = bitmap->rowOrder == ROW_ORDER_BOTTOM_FIRST ? bitmap->height - 1 - y : y;
    FetchRowCallback fetchRow = source.request->fetchRow;
    int32_t result = fetchRow(bitmap, source.prepared, source.rowBuffer, bitmapRow, 1, source.saveFlags,
                              source.callbackParam1, source.callbackParam2, source.paletteInfo);
    if (result != 1) return result;
    const PaletteEntry* palette = source.paletteInfo->palette;
    ConvertRow(source.rowBuffer, source.prepared->width, source.prepared->bitsPerPixel, 8, 1, 1, palette, palette);
    // Codes stand for pixels below the clear code only; a prepared bitmap
    // with more bits than the page asked for can hold others.
    *pixelBits = 0xFF;
    if (clearCode > 0xFF) return FLT_OK;
    *pixelBits = RowPixelBits(source.rowBuffer, bitmap->width);
    if ((*pixelBits & ~static_cast<uint32_t>(clearCode - 1)) != 0) return FLT_ERR_BPP;
    return FLT_OK;
}
