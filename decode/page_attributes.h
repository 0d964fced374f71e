// What a page tells the host's bitmap before any row: the graphic control
// extension's animation attributes, the palette, the position on the logical
// screen and the fixed fields of a loaded bitmap.
#ifndef GIFFLT_PAGE_ATTRIBUTES_H
#define GIFFLT_PAGE_ATTRIBUTES_H

#include <stdint.h>

#include "frame/host_records.h"
#include "gifread/gif_records.h"

struct GraphicControl {
    uint8_t packed;  // disposal in bits 2 to 4, user input bit 1, transparency bit 0
    uint16_t delay;  // hundredths of a second
    uint8_t transparentIndex;
};

// Reads the extension whose size byte stands at offset. Returns FLT_OK,
// FLT_ERR_READ (also for a seek that does not land there) or FLT_ERR_FORMAT
// (a size other than 4).
int32_t ReadGraphicControl(int32_t stream, int32_t offset, GraphicControl* control);

// Sets the transparency and user-input flags, transparentColor, delay and
// disposal; the host's other flag bits stay.
void ApplyGraphicControl(BitmapDescriptor* bitmap, const GraphicControl& control);

struct PagePalette {
    PaletteEntry entries[256];
    int32_t count;
};

// The page's palette: its local colour table, read from the stream, which
// stands on it; else the global one; else a grey ramp of 2^bitsPerPixel
// entries (bitsPerPixel 1 to 8). Returns FLT_OK or FLT_ERR_READ.
int32_t ReadPagePalette(int32_t stream, const GifStreamState* state, int32_t bitsPerPixel, PagePalette* palette);

// colorCount and the palette, the position (the descriptor's 16-bit left and
// top are signed), rowOrder 1 and clearedOnLoad 0. A transparent index beyond
// the palette falls back to index 0.
void DescribeLoadedBitmap(BitmapDescriptor* bitmap, const PagePalette& palette, uint8_t transparentIndex,
                          const GifImageDescriptor& image);

#endif
