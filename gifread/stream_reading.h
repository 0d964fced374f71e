// Reading helpers shared by the stream parsers: exact reads, single bytes,
// positions, and colour tables turned into palette entries.
#ifndef GIFFLT_STREAM_READING_H
#define GIFFLT_STREAM_READING_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_reader.h"

// True when the read delivered exactly count bytes.
bool ReadExact(int32_t stream, void* buffer, int32_t count);
bool ReadByte(int32_t stream, uint8_t* byte);

// The current position, or a negative value when the stream cannot tell.
int32_t CurrentPosition(int32_t stream);

// True when an absolute seek lands on its target.
bool SeekTo(int32_t stream, int32_t offset);

// Turns count red, green, blue triples into palette entries blue, green, red, 0.
void TriplesToPalette(const uint8_t* triples, int32_t count, PaletteEntry* palette);

// Reads a colour table of count entries (at most 256) into palette.
bool ReadColorTable(StreamReader* reader, int32_t count, PaletteEntry* palette);

#endif
