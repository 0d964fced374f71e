// The fast LZW decoder: gives the same rows, results and stream calls as the
// plain decoder on every input, but writes each string in chunks of eight
// bytes instead of one pixel at a time through the pixel stack.
//
// Every code keeps its string's length and last one to eight bytes, and the
// code of the string without those bytes, whose own chunk is then a full
// eight; so a string of n pixels is written with n / 8 + 1 moves. The plain
// prefix and suffix table is kept beside it for the data that only the plain
// rules explain: a first code after a clear code that is not a single pixel
// makes the strings up to the next clear code lean on table entries of earlier
// runs, and those are expanded through the stack exactly as the plain decoder
// does, cycles included.
#ifndef GIFFLT_LZW_FAST_DECODER_H
#define GIFFLT_LZW_FAST_DECODER_H

#include <stdint.h>

#include "decode/lzw_decoder.h"

// A string's tail: chunk[0] to chunk[k - 1] hold its last k = (length - 1) %
// 8 + 1 bytes, and head is the code of the string that precedes them.
struct LzwChunkEntry {
    uint8_t chunk[8];
    uint16_t length;
    uint16_t head;
};

enum : int32_t {
    LZW_CHUNK_TABLE_BYTES = LZW_TABLE_ENTRIES * static_cast<int32_t>(sizeof(LzwChunkEntry)),
    LZW_PENDING_BYTES = LZW_STACK_ENTRIES,  // one byte for each entry of the plain stack
};
static_assert(LZW_CHUNK_TABLE_BYTES + LZW_PENDING_BYTES <= LZW_STACK_BYTES, "both fit the stack block");

struct LzwFastDecoder {
    // The code reader, the code counters and the plain table, shared with the
    // plain decoder; its pixel stack is not used.
    LzwDecoder codes;
    LzwChunkEntry* chunks;  // LZW_TABLE_ENTRIES, in the stack block
    uint8_t* pending;       // LZW_PENDING_BYTES after them: pixels that did not fit the row
    int32_t pendingStart;   // pixels pending[pendingStart] to the end are due next
    int32_t irregular;      // 1 while the strings follow the plain table only
};

// Takes the same blocks as LzwDecoderInit: the zero-filled table block and the
// stack block.
void LzwFastDecoderInit(LzwFastDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock);

// As LzwDecodeRow: returns 0 when the row is full or the end code was met, or
// FLT_ERR_READ, FLT_ERR_FORMAT or FLT_ERR_LZW.
int32_t LzwFastDecodeRow(LzwFastDecoder* decoder, int32_t stream, uint8_t* row, int32_t pixelCount);

#endif
