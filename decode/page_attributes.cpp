/*
 * Fills the host bitmap's descriptor from the page's parsed records before any row is decoded.
 * ApplyGraphicControl must run before DescribeLoadedBitmap, which reads the transparent flag it
 * leaves to decide whether the palette has to grow. ReadPagePalette runs between them and supplies
 * the entries and count.
 */
#include "decode/page_attributes.h"

#include <string.h>

#include "frame/kernel_library.h"
#include "gifread/stream_reading.h"

void ApplyGraphicControl(BitmapDescriptor* bitmap, const GraphicControl& control) {
    // Both bits are cleared first, so a flag set earlier does not outlive a control that lacks it.
    uint32_t flags = bitmap->bitmapFlags & ~(BITMAP_TRANSPARENT | BITMAP_USER_INPUT);
    if (control.packed & GIF_CONTROL_TRANSPARENT) flags |= BITMAP_TRANSPARENT;
    if (control.packed & GIF_CONTROL_USER_INPUT) flags |= BITMAP_USER_INPUT;
    bitmap->bitmapFlags = flags;
    bitmap->transparentColor = COLOR_INDEX_FORM + control.transparentIndex;
    // GIF delays count hundredths of a second; this gives milliseconds, so 5 becomes 50.
    bitmap->delay = static_cast<uint32_t>(control.delay) * 10;
    // Bits 2 to 4: a packed value of 0x09 gives 2.
    bitmap->disposal = (control.packed >> 2) & 7;
}

int32_t ReadPagePalette(StreamReader* reader, const GifStreamState* state, int32_t bitsPerPixel, PagePalette* palette) {
    memset(palette->entries, 0, sizeof palette->entries);
    uint8_t imageFlags = state->image.imageFlags;
    uint8_t screenFlags = state->screen.screenFlags;
    if (imageFlags & GIF_COLOR_TABLE_PRESENT) {
        palette->count = ColorTableEntries(imageFlags);
        palette->fromColorTable = true;
        if (!ReadColorTable(reader, palette->count, palette->entries)) return FLT_ERR_READ;
    } else if (screenFlags & GIF_COLOR_TABLE_PRESENT) {
        palette->count = ColorTableEntries(screenFlags);
        palette->fromColorTable = true;
        memcpy(palette->entries, state->globalPalette, sizeof palette->entries);
    } else {
        palette->count = 1 << bitsPerPixel;
        palette->fromColorTable = false;
        // At least 1, since LoadPage rejects depths below 1; two bits give greys 0, 85, 170 and
        // 255.
        uint32_t steps = static_cast<uint32_t>(palette->count) - 1;
        for (int32_t i = 0; i < palette->count; ++i) {
            uint8_t grey = static_cast<uint8_t>(255u * static_cast<uint32_t>(i) / steps);
            palette->entries[i] = PaletteEntry{grey, grey, grey, 0};
        }
    }
    return FLT_OK;
}

void DescribeLoadedBitmap(BitmapDescriptor* bitmap, const PagePalette& palette, uint8_t transparentIndex,
                          const GifImageDescriptor& image) {
    int32_t count = palette.count;
    if ((bitmap->bitmapFlags & BITMAP_TRANSPARENT) && transparentIndex >= count) {
        // The entries beyond a colour table are black already. A grey ramp
        // is as long as the host's depth allows.
        if (palette.fromColorTable) count = 1 << BitsHoldingIndex(transparentIndex);
        else bitmap->transparentColor = COLOR_INDEX_FORM;
    }
    bitmap->colorCount = count;
    bitmap->left = static_cast<int16_t>(image.left);
    bitmap->top = static_cast<int16_t>(image.top);
    if (count > 0) BitmapSetPalette(bitmap, palette.entries, count);
    bitmap->rowOrder = ROW_ORDER_TOP_FIRST;
    bitmap->clearedOnLoad = 0;
}
