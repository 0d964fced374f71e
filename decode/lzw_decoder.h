// The LZW decoder: turns one page's image data (after the minimum code size
// byte) into palette indices, one byte per pixel, a row at a time. It reads
// the stream itself, sub-block by sub-block, and never seeks.
#ifndef GIFFLT_LZW_DECODER_H
#define GIFFLT_LZW_DECODER_H

#include <stdint.h>

enum : int32_t {
    LZW_MAX_CODE_SIZE = 11,        // largest minimum code size accepted
    LZW_TABLE_ENTRIES = 4096,
    LZW_STACK_ENTRIES = 16384,
    LZW_TABLE_BYTES = 32768,       // KernCalloc block of the code table
    LZW_STACK_BYTES = 65536,       // KernAlloc block of the pixel stack
    LZW_BLOCK_BUFFER_BYTES = 280,  // two carried bytes and a sub-block, with room for one more read
};

struct LzwTableEntry {
    int32_t prefix;
    int32_t suffix;
};

struct LzwDecoder {
    int32_t minCodeSize;
    int32_t codeSize;
    int32_t clearCode;
    int32_t endCode;
    int32_t nextCode;
    int32_t codeLimit;
    int32_t firstCode;
    int32_t oldCode;
    int32_t fresh;
    LzwTableEntry* codeTable;  // LZW_TABLE_ENTRIES entries
    int32_t* pixelStack;       // LZW_STACK_ENTRIES entries
    int32_t stackDepth;
    uint8_t blockBuffer[LZW_BLOCK_BUFFER_BYTES];
    int32_t bitPos;
    int32_t bitEnd;
    int32_t bufferedBytes;
    int32_t terminatorSeen;
    int32_t dataExhausted;
};

// Sets up the decoder for a minimum code size (at most LZW_MAX_CODE_SIZE) with
// the caller's two blocks: a zero-filled table block and the stack block.
void LzwDecoderInit(LzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock);

// Sets up the code reader and the code counters only, without the blocks: for
// a decoder that keeps its strings in a table of its own.
void LzwCodeReaderInit(LzwDecoder* decoder, int32_t minCodeSize);

// Writes pixelCount indices into row. Returns 0 when the row is full or the
// end code was met (the rest of the row keeps what it held; the data is then
// read up to its terminator and a later row finds no codes: FLT_ERR_READ).
// Failures: FLT_ERR_READ (a short read, or data that ends inside a code),
// FLT_ERR_FORMAT (data that ends right after a clear code), FLT_ERR_LZW (a
// string longer than the pixel stack: a table whose prefixes form a cycle).
int32_t LzwDecodeRow(LzwDecoder* decoder, int32_t stream, uint8_t* row, int32_t pixelCount);

// At the end code: reads and drops the rest of the data, up to its
// terminator, so that nothing is left to decode and a later code fails as data
// that has ended. Returns 0 or FLT_ERR_READ.
int32_t LzwSkipRemainingData(LzwDecoder* decoder, int32_t stream);

// The two code readers; each returns the next code or a failure code. Both
// read the stream one sub-block at a time, and a second one when a one-byte
// sub-block leaves a code short; they differ only in the code for data that
// ends before the code is complete: FLT_ERR_READ and FLT_ERR_FORMAT.
int32_t LzwNextCode(LzwDecoder* decoder, int32_t stream);
int32_t LzwCodeAfterClear(LzwDecoder* decoder, int32_t stream);

#endif
