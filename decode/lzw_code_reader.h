// The LZW code reader: takes one page's image data (after the minimum code
// size byte) from the stream's reader, sub-block by sub-block, and hands out
// its codes at the current width. Beside it the code counters that a
// decoder keeps as it makes entries, and the rule by which codes widen.
#ifndef GIFFLT_LZW_CODE_READER_H
#define GIFFLT_LZW_CODE_READER_H

#include <stdint.h>

#include "frame/stream_reader.h"

enum : int32_t {
    LZW_MAX_CODE_SIZE = 11,        // largest minimum code size accepted
    LZW_TABLE_ENTRIES = 4096,      // codes of up to 12 bits
    LZW_BLOCK_BUFFER_BYTES = 280,  // two carried bytes and a sub-block, with room for one more read
};

struct LzwCodeReader {
    int32_t minCodeSize;
    int32_t codeSize;
    int32_t clearCode;
    int32_t endCode;
    int32_t nextCode;  // the entry that the next string makes
    int32_t codeLimit;
    int32_t firstCode;  // the first pixel of the string decoded last
    int32_t oldCode;    // the code read last
    int32_t fresh;      // 1 until the first code of the data is read
    uint8_t blockBuffer[LZW_BLOCK_BUFFER_BYTES];
    int32_t bitPos;
    int32_t bitEnd;
    int32_t bufferedBytes;
    int32_t terminatorSeen;
    int32_t dataExhausted;
};

// Sets up the reader and the counters for a minimum code size (at most
// LZW_MAX_CODE_SIZE).
void LzwCodeReaderInit(LzwCodeReader* codes, int32_t minCodeSize);

// The counters as a clear code leaves them: no entry made, the narrowest codes.
inline void LzwRestartCodes(LzwCodeReader* codes) {
    codes->codeLimit = 2 * codes->clearCode;
    codes->nextCode = codes->clearCode + 2;
    codes->codeSize = codes->minCodeSize + 1;
}

// The width rule, for a decoder that has just made entry nextCode - 1: when
// nextCode reaches codeLimit, codes are one bit wider and the limit doubles,
// until the codes are 12 bits wide. Returns whether they widened.
inline bool LzwWidenCodes(int32_t nextCode, int32_t* codeLimit, int32_t* codeSize) {
    if (nextCode < *codeLimit || *codeLimit >= LZW_TABLE_ENTRIES) return false;
    *codeLimit *= 2;
    *codeSize += 1;
    return true;
}

// The two readers; each returns the next code or a failure code. Both read
// the stream one sub-block at a time, and a second one when a one-byte
// sub-block leaves a code short; they differ only in the code for data that
// ends before the code is complete: FLT_ERR_READ and FLT_ERR_FORMAT.
int32_t LzwNextCode(LzwCodeReader* codes, StreamReader* reader);
int32_t LzwCodeAfterClear(LzwCodeReader* codes, StreamReader* reader);

// At the end code: reads and drops the rest of the data, up to its
// terminator, so that nothing is left to decode and a later code fails as data
// that has ended. Returns FLT_OK or FLT_ERR_READ.
int32_t LzwSkipRemainingData(LzwCodeReader* codes, StreamReader* reader);

#endif
