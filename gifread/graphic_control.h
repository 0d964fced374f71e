// The graphic control extension of a page: its animation attributes, read at
// the offset of its size byte that a walk recorded.
#ifndef GIFFLT_GRAPHIC_CONTROL_H
#define GIFFLT_GRAPHIC_CONTROL_H

#include <stdint.h>

#include "frame/stream_reader.h"

struct GraphicControl {
    uint8_t packed;  // disposal in bits 2 to 4, user input bit 1, transparency bit 0
    uint16_t delay;  // hundredths of a second
    uint8_t transparentIndex;
};

// Reads the extension whose size byte stands at offset. Returns FLT_OK,
// FLT_ERR_READ or FLT_ERR_FORMAT (a size other than 4).
int32_t ReadGraphicControl(StreamReader* reader, int32_t offset, GraphicControl* control);

#endif
