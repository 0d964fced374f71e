/*
 * Turns a page's graphic control fields and colour table into bitmap attributes before any row is
 * decoded. The control reader seeks for itself, but the palette reader takes the stream where it
 * stands, so the caller seeks to the page's data between the two. Reading a local table leaves the
 * stream just past it, where the image data follows. The control must be applied before the bitmap
 * is described, because the description tests the transparency flag.
 */
#include "decode/page_attributes.h"

#include <string.h>

#include "frame/kernel_library.h"
#include "gifread/stream_reading.h"

int32_t ReadGraphicControl(int32_t stream, int32_t offset, GraphicControl* control) {
    if (!SeekTo(stream, offset)) return FLT_ERR_READ;
    uint8_t size = 0;
    if (!ReadByte(stream, &size)) return FLT_ERR_READ;
    if (size != GIF_GRAPHIC_CONTROL_BYTES) return FLT_ERR_FORMAT;
    uint8_t fields[GIF_GRAPHIC_CONTROL_BYTES];
    if (!ReadExact(stream, fields, GIF_GRAPHIC_CONTROL_BYTES)) return FLT_ERR_READ;
    control->packed = fields[0];
    control->delay = static_cast<uint16_t>(fields[1] | (fields[2] << 8));
    control->transparentIndex = fields[3];
    return FLT_OK;
}

void ApplyGraphicControl(BitmapDescriptor* bitmap, const GraphicControl& control) {
    // Both bits are cleared first, so a flag the host left set does not outlive a control that
    // lacks it.
    uint32_t flags = bitmap->bitmapFlags & ~(BITMAP_TRANSPARENT | BITMAP_USER_INPUT);
    if (control.packed & 0x01) flags |= BITMAP_TRANSPARENT;
    if (control.packed & 0x02) flags |= BITMAP_USER_INPUT;
    bitmap->bitmapFlags = flags;
    bitmap->transparentColor = COLOR_INDEX_FORM + control.transparentIndex;
    // Hundredths of a second become milliseconds: 10 gives 100, and the largest, 65535, gives
    // 655350.
    bitmap->delay = static_cast<uint32_t>(control.delay) * 10;
    bitmap->disposal = (control.packed >> 2) & 7;
}

int32_t ReadPagePalette(int32_t stream, const GifStreamState* state, int32_t bitsPerPixel, PagePalette* palette) {
    // Entries beyond a short local table or grey ramp stay black.
    memset(palette->entries, 0, sizeof palette->entries);
    uint8_t imageFlags = state->image.imageFlags;
    uint8_t screenFlags = state->screen.screenFlags;
    if (imageFlags & GIF_COLOR_TABLE_PRESENT) {
        palette->count = ColorTableEntries(imageFlags);
        if (!ReadColorTable(stream, palette->count, palette->entries)) return FLT_ERR_READ;
    } else if (screenFlags & GIF_COLOR_TABLE_PRESENT) {
        palette->count = ColorTableEntries(screenFlags);
        memcpy(palette->entries, state->globalPalette, sizeof palette->entries);
    } else {
        palette->count = 1 << bitsPerPixel;
        // Dividing by count - 1 makes the last entry full white: 2 bits give 0, 85, 170, 255. At 0
        // bits this would divide by zero.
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
    bitmap->colorCount = palette.count;
    if ((bitmap->bitmapFlags & BITMAP_TRANSPARENT) && transparentIndex >= palette.count) {
        // The form bits alone mean index 0; with 4 entries, index 4 lands here.
        bitmap->transparentColor = COLOR_INDEX_FORM;
    }
    bitmap->left = static_cast<int16_t>(image.left);
    bitmap->top = static_cast<int16_t>(image.top);
    if (palette.count > 0) BitmapSetPalette(bitmap, palette.entries, palette.count);
    bitmap->rowOrder = ROW_ORDER_TOP_FIRST;
    bitmap->clearedOnLoad = 0;
}
