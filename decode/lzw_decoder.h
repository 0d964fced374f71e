// The LZW decoder: turns one page's image data (after the minimum code size
// byte) into palette indices, one byte per pixel, a row at a time, reading
// the codes through the code reader. It writes each string in chunks of eight
// bytes instead of one pixel at a time through a stack, and gives the same
// rows, results and stream calls on every input as the plain decoder that the
// tests keep as its referee.
//
// Every code's entry holds its string's length and first pixel, its last one
// to eight pixels (its tail), and the code of the string before that tail,
// whose own tail is then a full eight; so a string of n pixels is written
// with n / 8 + 1 moves. A new entry is a copy of the one it extends, with one
// more pixel. The entry holds the plain table too: the prefix, and as the
// suffix the tail's last pixel. The strings go to a stage first and from
// there to the row, so that the row never sees the bytes a chunk move writes
// past a string's end, and what a string holds beyond the row's end waits on
// the stage for the next row.
//
// A run of codes after a clear code whose first code is not a single pixel
// leans on table entries of earlier runs: its strings follow the plain prefix
// and suffix through a stack, exactly as a plain decoder does, cycles
// included.
#ifndef GIFFLT_LZW_DECODER_H
#define GIFFLT_LZW_DECODER_H

#include <stddef.h>
#include <stdint.h>

#include "decode/lzw_code_reader.h"

enum : int32_t {
    LZW_TABLE_BYTES = 32768,    // the table block: the stage and the byte stack
    LZW_STACK_BYTES = 65536,    // the stack block: the entries
    LZW_STACK_ENTRIES = 16384,  // the byte stack
};

struct LzwCodeEntry {
    uint8_t tail[8];  // the last (length - 1) % 8 + 1 pixels; the bytes after them are of no meaning
    uint16_t length;  // pixels in the string; above every length for the clear and end codes
    uint16_t head;    // the code of the string before the tail; for a string of up to 8 pixels, its first pixel's
    uint16_t prefix;  // the plain table: the code this one extends; its suffix is the tail's last pixel
    uint8_t first;    // the string's first pixel
    uint8_t unused;
};
static_assert(sizeof(LzwCodeEntry) == 16, "sixteen bytes an entry");
static_assert(offsetof(LzwCodeEntry, length) == 8 && offsetof(LzwCodeEntry, head) == 10 &&
                  offsetof(LzwCodeEntry, prefix) == 12 && offsetof(LzwCodeEntry, first) == 14,
              "the second eight bytes: length, head, prefix, first pixel");
static_assert(LZW_TABLE_ENTRIES * sizeof(LzwCodeEntry) == LZW_STACK_BYTES, "the entries fill the stack block");

enum : int32_t {
    LZW_STAGE_BYTES = LZW_TABLE_BYTES - LZW_STACK_ENTRIES,  // the table block holds the stage and a byte stack
};

struct LzwDecoder {
    LzwCodeReader codes;
    LzwCodeEntry* entries;   // LZW_TABLE_ENTRIES: the stack block
    uint8_t* stage;          // LZW_STAGE_BYTES at the start of the table block
    uint8_t* stack;          // LZW_STACK_ENTRIES after it: strings expanded the plain way
    const uint8_t* pending;  // pixels that did not fit the row, due next
    int32_t pendingCount;
    int32_t irregular;  // 1 while the strings follow the plain table only
    // Entries below this have been written in this page; those above it read
    // as the zeros of a plain table that nothing has written yet. The entries
    // are never cleared: a page pays for the entries it makes.
    int32_t entriesWritten;
};

// Takes the two blocks, neither of which need be cleared: the table block
// (the stage and the byte stack) and the stack block (the entries);
// minCodeSize is at most LZW_MAX_CODE_SIZE. Only the single pixels and the
// clear and end codes are set up: no byte that was not written first reaches
// a row.
void LzwDecoderInit(LzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock);

// Writes pixelCount indices into row. Returns FLT_OK when the row is full or
// the end code was met (the rest of the row keeps what it held; the data is
// then read up to its terminator and a later row finds no codes:
// FLT_ERR_READ). Failures: FLT_ERR_READ (a short read, or data that ends
// inside a code), FLT_ERR_FORMAT (data that ends right after a clear code),
// FLT_ERR_LZW (a string longer than the byte stack: a table whose prefixes
// form a cycle).
int32_t LzwDecodeRow(LzwDecoder* decoder, StreamReader* reader, uint8_t* row, int32_t pixelCount);

#endif
