// The writing operations of a save: single bytes, extension introducers,
// data sub-block chains and colour tables, each one checked write through the
// stream layer.
#ifndef GIFFLT_STREAM_WRITING_H
#define GIFFLT_STREAM_WRITING_H

#include <stdint.h>

#include "frame/host_records.h"

// Each returns FLT_OK, or FLT_ERR_WRITE at the first write that took fewer
// bytes than it was given.
int32_t WriteByte(int32_t stream, uint8_t value);
// count bytes (above 0) in one write.
int32_t WriteBytes(int32_t stream, const void* bytes, int32_t count);
// 0x21 and the label in one write.
int32_t WriteExtensionIntroducer(int32_t stream, uint8_t label);
// Sub-blocks of at most 255 bytes, each its length byte and then its data;
// with terminate set, the block terminator 0x00 after them. A length of 0
// writes only the terminator, or nothing.
int32_t WriteSubBlocks(int32_t stream, const uint8_t* data, uint32_t length, bool terminate);
// count entries (at most 256) as red, green, blue triples in one write.
int32_t WritePalette(int32_t stream, int32_t count, const PaletteEntry* palette);

// The bits of the smallest colour table that holds count colours, 1 to 8.
int32_t BitsForColors(int32_t count);
// Whether the counts agree and so does every entry in red, green and blue (the
// reserved byte is not compared); at most 256 entries are compared.
bool PalettesEqual(const PaletteEntry* first, const PaletteEntry* second, int32_t firstCount, int32_t secondCount);

#endif
