#include "decode/lzw_fast_decoder.h"

#include <stdint.h>
#include <string.h>

#include "frame/host_records.h"

namespace {

enum : int32_t { CHUNK_BYTES = 8 };

// Masks that keep the low n bytes of a 32-bit word, n = 0 to 4.
const uint32_t LOW_BYTES[5] = {0x00000000u, 0x000000FFu, 0x0000FFFFu, 0x00FFFFFFu, 0xFFFFFFFFu};

// Bytes of a string that its own chunk holds: 1 to 8.
inline int32_t TailBytes(int32_t length) { return ((length - 1) & (CHUNK_BYTES - 1)) + 1; }

// One more table entry, after the plain rules: its prefix and suffix, and the
// width that grows with it.
inline void CountEntry(LzwDecoder* codes, int32_t prefix, int32_t suffix) {
    codes->codeTable[codes->nextCode].prefix = prefix;
    codes->codeTable[codes->nextCode].suffix = suffix;
    codes->nextCode += 1;
    if (codes->nextCode >= codes->codeLimit && codes->codeLimit < LZW_TABLE_ENTRIES) {
        codes->codeLimit *= 2;
        codes->codeSize += 1;
    }
}

// The entry for the string of prefix followed by one pixel, in both tables;
// the caller counts it.
inline void DefineEntry(LzwChunkEntry* chunks, LzwTableEntry* table, int32_t code, int32_t prefix, int32_t pixel) {
    LzwChunkEntry* entry = &chunks[code];
    const LzwChunkEntry* from = &chunks[prefix];
    int32_t used = TailBytes(from->length);
    if (used < CHUNK_BYTES) {
        memcpy(entry->chunk, from->chunk, CHUNK_BYTES);
        entry->chunk[used] = static_cast<uint8_t>(pixel);
        entry->head = from->head;
    } else {
        // A new chunk, its unused bytes zero: the tail blend reads them, and
        // no byte of the stack block is then left undefined.
        const uint8_t chunk[CHUNK_BYTES] = {static_cast<uint8_t>(pixel)};
        memcpy(entry->chunk, chunk, CHUNK_BYTES);
        entry->head = static_cast<uint16_t>(prefix);
    }
    entry->length = static_cast<uint16_t>(from->length + 1);
    table[code].prefix = prefix;
    table[code].suffix = pixel;
}

// Writes the first `used` bytes of chunk at `at`, keeping the bytes after
// them; eight bytes from `at` are inside the row.
inline void PutTail(uint8_t* at, const uint8_t* chunk, int32_t used) {
    uint32_t low, high, old;
    memcpy(&low, chunk, 4);
    memcpy(&high, chunk + 4, 4);
    if (used >= 4) {
        memcpy(at, &low, 4);
        memcpy(&old, at + 4, 4);
        uint32_t keep = LOW_BYTES[used - 4];
        high = (high & keep) | (old & ~keep);
        memcpy(at + 4, &high, 4);
    } else {
        memcpy(&old, at, 4);
        uint32_t keep = LOW_BYTES[used];
        low = (low & keep) | (old & ~keep);
        memcpy(at, &low, 4);
    }
}

// Writes the string of entry to [at, at + its length); the tail chunk is
// blended with the bytes after the string when all eight lie before limit,
// and copied exactly otherwise. Returns the string's first pixel.
inline int32_t WriteString(const LzwChunkEntry* chunks, const LzwChunkEntry* entry, uint8_t* at,
                           const uint8_t* limit) {
    int32_t length = entry->length;
    int32_t used = TailBytes(length);
    uint8_t* tail = at + length - used;
    if (tail + CHUNK_BYTES <= limit) PutTail(tail, entry->chunk, used);
    else memcpy(tail, entry->chunk, used);
    while (tail > at) {
        entry = &chunks[entry->head];
        tail -= CHUNK_BYTES;
        memcpy(tail, entry->chunk, CHUNK_BYTES);
    }
    return entry->chunk[0];
}

// Copies pending pixels to the row from x on; returns the new x.
inline int32_t TakePending(LzwFastDecoder* decoder, uint8_t* row, int32_t x, int32_t pixelCount) {
    int32_t waiting = LZW_PENDING_BYTES - decoder->pendingStart;
    if (waiting == 0) return x;
    int32_t moved = waiting < pixelCount - x ? waiting : pixelCount - x;
    memcpy(row + x, decoder->pending + decoder->pendingStart, moved);
    decoder->pendingStart += moved;
    return x + moved;
}

// The code table as a clear code leaves it.
void ResetCounters(LzwFastDecoder* decoder) {
    LzwDecoder* codes = &decoder->codes;
    codes->codeLimit = 2 * codes->clearCode;
    codes->nextCode = codes->clearCode + 2;
    codes->codeSize = codes->minCodeSize + 1;
    decoder->pendingStart = LZW_PENDING_BYTES;
}

// A clear code, or the first code of the data: as the plain decoder, returns
// the single pixel that starts the table, the end code, or a failure. A first
// code at or above the clear code names no string of this run: the strings
// up to the next clear code then follow the plain table only.
int32_t StartAfresh(LzwFastDecoder* decoder, int32_t stream, int32_t code) {
    LzwDecoder* codes = &decoder->codes;
    ResetCounters(decoder);
    if (!codes->fresh || code == codes->clearCode) {
        code = LzwCodeAfterClear(codes, stream);
        while (code == codes->clearCode) {
            ResetCounters(decoder);
            code = LzwCodeAfterClear(codes, stream);
        }
        if (code < 0 || code == codes->endCode) return code;
    }
    codes->firstCode = code;
    codes->oldCode = code;
    codes->fresh = 0;
    decoder->irregular = code >= codes->clearCode ? 1 : 0;
    return code;
}

// The plain expansion, for irregular runs: the string goes on the stack from
// its last pixel down, and becomes the pending pixels. FLT_ERR_LZW when it
// would not fit (a table whose prefixes form a cycle).
int32_t ExpandThroughStack(LzwFastDecoder* decoder, int32_t code) {
    LzwDecoder* codes = &decoder->codes;
    uint8_t* stack = decoder->pending;
    int32_t top = LZW_PENDING_BYTES;
    int32_t incode = code;
    if (code >= codes->nextCode) {
        stack[--top] = static_cast<uint8_t>(codes->firstCode);
        code = codes->oldCode;
        incode = codes->nextCode;
    }
    while (code >= codes->clearCode) {
        if (top == 0) return FLT_ERR_LZW;
        stack[--top] = static_cast<uint8_t>(codes->codeTable[code].suffix);
        code = codes->codeTable[code].prefix;
    }
    codes->firstCode = codes->codeTable[code].suffix;
    if (top == 0) return FLT_ERR_LZW;
    stack[--top] = static_cast<uint8_t>(codes->firstCode);
    if (codes->nextCode < LZW_TABLE_ENTRIES) CountEntry(codes, codes->oldCode, codes->firstCode);
    codes->oldCode = incode;
    decoder->pendingStart = top;
    return 0;
}

// A string that runs past the row's end goes to the pending bytes whole.
void PendString(LzwFastDecoder* decoder, int32_t code) {
    int32_t length = decoder->chunks[code].length;
    decoder->pendingStart = LZW_PENDING_BYTES - length;
    // No limit to blend against: the tail is copied exactly, never blended
    // with bytes the pending area has not been given.
    uint8_t* at = decoder->pending + decoder->pendingStart;
    WriteString(decoder->chunks, &decoder->chunks[code], at, at);
}

enum : int32_t { ROW_FULL = 0x10000 };  // above every code and failure

// The codes of a regular run, from x on, while the row has room and the codes
// are neither clear nor end codes. Returns ROW_FULL, the clear or end code it
// stopped at, or a failure of the code reader. The hot state lives in locals
// and goes back to the decoder around every call out.
int32_t DecodeRegularRun(LzwFastDecoder* decoder, int32_t stream, uint8_t* row, int32_t* at, int32_t pixelCount) {
    LzwDecoder* codes = &decoder->codes;
    LzwChunkEntry* chunks = decoder->chunks;
    LzwTableEntry* table = codes->codeTable;
    const uint8_t* buffer = codes->blockBuffer;
    const uint8_t* rowEnd = row + pixelCount;
    const int32_t clearCode = codes->clearCode;
    int32_t x = *at;
    int32_t bitPos = codes->bitPos, bitEnd = codes->bitEnd, codeSize = codes->codeSize;
    int32_t nextCode = codes->nextCode, codeLimit = codes->codeLimit;
    int32_t oldCode = codes->oldCode, firstCode = codes->firstCode;
    uint32_t codeMask = (1u << codeSize) - 1;
    // The width grows when nextCode reaches growAt: codeLimit, until that
    // reaches the table's size.
    int32_t growAt = codeLimit < LZW_TABLE_ENTRIES ? codeLimit : INT32_MAX;
    int32_t stop = ROW_FULL;
    while (x < pixelCount) {
        int32_t code = 0;
        if (bitPos + codeSize < bitEnd) {
            // The plain reader's test: it refills at exactly these codes.
            uint32_t word;
            memcpy(&word, buffer + (bitPos >> 3), sizeof word);  // inside the buffer: see LZW_BLOCK_BUFFER_BYTES
            code = static_cast<int32_t>((word >> (bitPos & 7)) & codeMask);
            bitPos += codeSize;
        } else {
            codes->bitPos = bitPos;
            codes->codeSize = codeSize;
            code = LzwNextCode(codes, stream);
            bitPos = codes->bitPos;
            bitEnd = codes->bitEnd;
            if (code < 0) {
                stop = code;
                break;
            }
        }
        int32_t first = code;
        int32_t written = code;
        bool known = true;
        if (code < clearCode) {
            row[x++] = static_cast<uint8_t>(code);
        } else if (code <= clearCode + 1) {
            stop = code;
            break;
        } else {
            if (code >= nextCode) {
                // Not in the table yet: the previous string and its own first
                // pixel, which is the entry made now.
                written = nextCode;
                known = false;
                DefineEntry(chunks, table, nextCode, oldCode, firstCode);
                if (++nextCode >= growAt) {
                    codeLimit *= 2;
                    codeSize += 1;
                    codeMask = (1u << codeSize) - 1;
                    growAt = codeLimit < LZW_TABLE_ENTRIES ? codeLimit : INT32_MAX;
                }
            }
            const LzwChunkEntry* entry = &chunks[written];
            if (entry->length <= pixelCount - x) {
                first = WriteString(chunks, entry, row + x, rowEnd);
                x += entry->length;
            } else {
                PendString(decoder, written);
                first = decoder->pending[decoder->pendingStart];
                x = TakePending(decoder, row, x, pixelCount);
            }
        }
        if (known) {
            if (nextCode < LZW_TABLE_ENTRIES) {
                DefineEntry(chunks, table, nextCode, oldCode, first);
                if (++nextCode >= growAt) {
                    codeLimit *= 2;
                    codeSize += 1;
                    codeMask = (1u << codeSize) - 1;
                    growAt = codeLimit < LZW_TABLE_ENTRIES ? codeLimit : INT32_MAX;
                }
            }
            firstCode = first;
        }
        oldCode = written;
    }
    codes->bitPos = bitPos;
    codes->codeSize = codeSize;
    codes->nextCode = nextCode;
    codes->codeLimit = codeLimit;
    codes->oldCode = oldCode;
    codes->firstCode = firstCode;
    *at = x;
    return stop;
}

}  // namespace

void LzwFastDecoderInit(LzwFastDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock) {
    LzwDecoderInit(&decoder->codes, minCodeSize, tableBlock, stackBlock);
    decoder->chunks = static_cast<LzwChunkEntry*>(stackBlock);
    decoder->pending = static_cast<uint8_t*>(stackBlock) + LZW_CHUNK_TABLE_BYTES;
    decoder->pendingStart = LZW_PENDING_BYTES;
    decoder->irregular = 0;
    for (int32_t code = 0; code < decoder->codes.clearCode; ++code) {
        LzwChunkEntry* entry = &decoder->chunks[code];
        memset(entry, 0, sizeof *entry);
        entry->chunk[0] = static_cast<uint8_t>(code);
        entry->length = 1;
    }
}

int32_t LzwFastDecodeRow(LzwFastDecoder* decoder, int32_t stream, uint8_t* row, int32_t pixelCount) {
    LzwDecoder* codes = &decoder->codes;
    int32_t x = TakePending(decoder, row, 0, pixelCount);
    while (x < pixelCount) {
        int32_t code = ROW_FULL;
        if (codes->fresh || decoder->irregular) {
            code = LzwNextCode(codes, stream);
        } else {
            code = DecodeRegularRun(decoder, stream, row, &x, pixelCount);
            if (code == ROW_FULL) break;
        }
        if (code < 0) return code;
        if (code == codes->endCode) return LzwSkipRemainingData(codes, stream);
        if (code == codes->clearCode || codes->fresh) {
            int32_t pixel = StartAfresh(decoder, stream, code);
            if (pixel < 0) return pixel;
            if (pixel == codes->endCode) return LzwSkipRemainingData(codes, stream);
            row[x++] = static_cast<uint8_t>(pixel);
            continue;
        }
        int32_t result = ExpandThroughStack(decoder, code);
        if (result < 0) return result;
        x = TakePending(decoder, row, x, pixelCount);
    }
    return 0;
}
