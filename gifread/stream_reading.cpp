#include "gifread/stream_reading.h"

#include "frame/stream_io.h"

bool ReadExact(int32_t stream, void* buffer, int32_t count) { return StreamRead(stream, buffer, count) == count; }

bool ReadByte(int32_t stream, uint8_t* byte) { return StreamRead(stream, byte, 1) == 1; }

int32_t CurrentPosition(int32_t stream) { return StreamSeek(stream, 0, STREAM_ORIGIN_CURRENT); }

bool SeekTo(int32_t stream, int32_t offset) { return StreamSeek(stream, offset, STREAM_ORIGIN_START) == offset; }

void TriplesToPalette(const uint8_t* triples, int32_t count, PaletteEntry* palette) {
    for (int32_t i = 0; i < count; ++i) {
        palette[i].red = triples[3 * i];
        palette[i].green = triples[3 * i + 1];
        palette[i].blue = triples[3 * i + 2];
        palette[i].reserved = 0;
    }
}

bool ReadColorTable(StreamReader* reader, int32_t count, PaletteEntry* palette) {
    uint8_t triples[3 * 256];
    if (count < 0 || count > 256) return false;
    if (!ReadBytes(reader, triples, 3 * count)) return false;
    TriplesToPalette(triples, count, palette);
    return true;
}
