// Reading helpers: exact reads and landed seeks on a stream, for the moves
// of byte ranges, and colour tables read through a stream reader and turned
// into palette entries.
#ifndef GIFFLT_STREAM_READING_H
#define GIFFLT_STREAM_READING_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_reader.h"

// True when the read delivered exactly count bytes.
bool ReadExact(int32_t stream, void* buffer, int32_t count);

// True when an absolute seek lands on its target.
bool SeekTo(int32_t stream, int32_t offset);

// Reads a colour table of count entries (at most 256) into palette: red,
// green, blue triples become entries blue, green, red, 0.
bool ReadColorTable(StreamReader* reader, int32_t count, PaletteEntry* palette);

#endif
