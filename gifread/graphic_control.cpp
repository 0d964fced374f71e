/*
 * Fetches the fields of one graphic control extension by seeking to its size byte, and leaves the
 * reader just behind the fourth field byte.
 */
#include "gifread/graphic_control.h"

#include "frame/host_records.h"
#include "gifread/gif_records.h"

int32_t ReadGraphicControl(StreamReader* reader, int32_t offset, GraphicControl* control) {
    if (!ReaderSeek(reader, offset)) return FLT_ERR_READ;
    uint8_t size = 0;
    if (!ReadOneByte(reader, &size)) return FLT_ERR_READ;
    if (size != GIF_GRAPHIC_CONTROL_BYTES) return FLT_ERR_FORMAT;
    uint8_t fields[GIF_GRAPHIC_CONTROL_BYTES];
    if (!ReadBytes(reader, fields, GIF_GRAPHIC_CONTROL_BYTES)) return FLT_ERR_READ;
    control->packed = fields[0];
    // Low byte first: 0x2C, 0x01 gives 300, three seconds.
    control->delay = static_cast<uint16_t>(fields[1] | (fields[2] << 8));
    control->transparentIndex = fields[3];
    return FLT_OK;
}
