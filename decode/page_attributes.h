// What a page tells the host's bitmap before any row: the graphic control
// extension's animation attributes, the palette, the position on the logical
// screen and the fixed fields of a loaded bitmap.
#ifndef GIFFLT_PAGE_ATTRIBUTES_H
#define GIFFLT_PAGE_ATTRIBUTES_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_reader.h"
#include "gifread/gif_records.h"
#include "gifread/graphic_control.h"

// Sets the transparency and user-input flags, transparentColor, delay and
// disposal; the host's other flag bits stay.
void ApplyGraphicControl(BitmapDescriptor* bitmap, const GraphicControl& control);

struct PagePalette {
    PaletteEntry entries[256];  // black beyond the table
    int32_t count;
    bool fromColorTable;  // else a grey ramp of the bitmap's depth
};

// The page's palette: its local colour table, read from the reader, which
// stands on it; else the global one; else a grey ramp of 2^bitsPerPixel
// entries (bitsPerPixel 1 to 8). Returns FLT_OK or FLT_ERR_READ.
int32_t ReadPagePalette(StreamReader* reader, const GifStreamState* state, int32_t bitsPerPixel, PagePalette* palette);

// colorCount and the palette, the position (the descriptor's 16-bit left and
// top are signed), rowOrder 1 and clearedOnLoad 0. A transparent index beyond
// a colour table keeps its value: the palette grows with black entries to the
// smallest power of two that holds it, as the page's description said. Beyond
// a grey ramp it falls back to index 0.
void DescribeLoadedBitmap(BitmapDescriptor* bitmap, const PagePalette& palette, uint8_t transparentIndex,
                          const GifImageDescriptor& image);

#endif
