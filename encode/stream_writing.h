// The writing operations of a save: single bytes, extension introducers,
// data sub-block chains and colour tables, each through the save's writer.
#ifndef GIFFLT_STREAM_WRITING_H
#define GIFFLT_STREAM_WRITING_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_writer.h"

// Each returns FLT_OK, or FLT_ERR_WRITE once a write of the writer's buffer
// has taken fewer bytes than it was given.
int32_t WriteByte(StreamWriter* writer, uint8_t value);
// count bytes.
int32_t WriteBytes(StreamWriter* writer, const void* bytes, int32_t count);
// 0x21 and the label.
int32_t WriteExtensionIntroducer(StreamWriter* writer, uint8_t label);
// Sub-blocks of at most 255 bytes, each its length byte and then its data;
// with terminate set, the block terminator 0x00 after them. A length of 0
// writes only the terminator, or nothing.
int32_t WriteSubBlocks(StreamWriter* writer, const uint8_t* data, uint32_t length, bool terminate);
// count entries (at most 256) as red, green, blue triples.
int32_t WritePalette(StreamWriter* writer, int32_t count, const PaletteEntry* palette);

// The bits of the smallest colour table that holds count colours, 1 to 8.
int32_t BitsForColors(int32_t count);
// Whether the counts agree and so does every entry in red, green and blue (the
// reserved byte is not compared); at most 256 entries are compared.
bool PalettesEqual(const PaletteEntry* first, const PaletteEntry* second, int32_t firstCount, int32_t secondCount);

#endif
