/*
 * Turns short reads and missed seeks into plain failures, and unpacks colour tables into palette
 * entries.
 */
#include "gifread/stream_reading.h"

#include "frame/stream_io.h"

bool ReadExact(int32_t stream, void* buffer, int32_t count) { return StreamRead(stream, buffer, count) == count; }

bool SeekTo(int32_t stream, int32_t offset) { return StreamSeek(stream, offset, STREAM_ORIGIN_START) == offset; }

bool ReadColorTable(StreamReader* reader, int32_t count, PaletteEntry* palette) {
    uint8_t triples[3 * 256];
    // Checked before the read: 256 entries fill triples exactly, at 768 bytes, and a larger count
    // would overrun it.
    if (count < 0 || count > 256) return false;
    if (!ReadBytes(reader, triples, 3 * count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        palette[i].red = triples[3 * i];
        palette[i].green = triples[3 * i + 1];
        palette[i].blue = triples[3 * i + 2];
        palette[i].reserved = 0;
    }
    return true;
}
