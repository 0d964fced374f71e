#include "gifread/graphic_control.h"

#include "frame/host_records.h"
#include "gifread/gif_records.h"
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
