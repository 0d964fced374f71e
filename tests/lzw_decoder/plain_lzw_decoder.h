// The first LZW decoder, kept as the referee of the one the plug-in uses: the
// same arguments, rows, results and stream calls on every input, written the
// plain way (a prefix and suffix table, each string expanded one pixel at a
// time through a stack). It shares the plug-in's code reader.
#ifndef GIFFLT_TESTS_PLAIN_LZW_DECODER_H
#define GIFFLT_TESTS_PLAIN_LZW_DECODER_H

#include <cstdint>

#include "decode/lzw_code_reader.h"
#include "decode/lzw_decoder.h"

struct LzwTableEntry {
    int32_t prefix;
    int32_t suffix;
};

enum : int32_t { PLAIN_STACK_ENTRIES = 16384 };

struct PlainLzwDecoder {
    LzwCodeReader codes;
    LzwTableEntry* codeTable;  // LZW_TABLE_ENTRIES entries: the table block
    int32_t* pixelStack;       // PLAIN_STACK_ENTRIES entries: the stack block
    int32_t stackDepth;
};

// Takes the two blocks the loader gives the plug-in's decoder: a zero-filled
// table block and the stack block.
void PlainLzwDecoderInit(PlainLzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock);

// As LzwDecodeRow.
int32_t PlainLzwDecodeRow(PlainLzwDecoder* decoder, StreamReader* reader, uint8_t* row, int32_t pixelCount);

#endif
