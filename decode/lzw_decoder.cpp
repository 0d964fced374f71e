// The plain LZW decoder. It reads the data one sub-block at a time into
// blockBuffer, keeping the last two bytes of the previous sub-block in front so
// that a code may straddle sub-blocks, and expands each code's string through
// the pixel stack. It is kept simple on purpose: it is the reference that any
// faster decoder of this plug-in must agree with, input for input.
#include "decode/lzw_decoder.h"

#include <string.h>

#include "frame/host_records.h"
#include "gifread/stream_reading.h"

namespace {

enum : int32_t {
    CARRIED_BYTES = 2,
    CARRIED_BITS = 16,
    MAX_SUB_BLOCK_BYTES = 255,
};

// Reads one sub-block (its size byte, unless the terminator has been read,
// then its data) to position at of blockBuffer. *size receives the number of
// data bytes, 0 at the terminator. Returns 1 or FLT_ERR_READ.
int32_t ReadSubBlock(LzwDecoder* decoder, int32_t stream, int32_t at, int32_t* size) {
    *size = 0;
    if (decoder->terminatorSeen) return 1;
    uint8_t length = 0;
    if (!ReadByte(stream, &length)) return FLT_ERR_READ;
    if (length == 0) {
        decoder->terminatorSeen = 1;
        decoder->dataExhausted = 1;
        return 1;
    }
    if (!ReadExact(stream, decoder->blockBuffer + at, length)) return FLT_ERR_READ;
    *size = length;
    return 1;
}

// Moves the two last bytes to the front and reads the next sub-block behind
// them; the unread bits keep their place in front of the new data.
int32_t Refill(LzwDecoder* decoder, int32_t stream, int32_t* size) {
    decoder->blockBuffer[0] = decoder->blockBuffer[decoder->bufferedBytes - 2];
    decoder->blockBuffer[1] = decoder->blockBuffer[decoder->bufferedBytes - 1];
    int32_t result = ReadSubBlock(decoder, stream, CARRIED_BYTES, size);
    if (result != 1) return result;
    if (*size == 0) decoder->dataExhausted = 1;
    decoder->bitPos = decoder->bitPos - decoder->bitEnd + CARRIED_BITS;
    decoder->bufferedBytes = *size + CARRIED_BYTES;
    decoder->bitEnd = decoder->bufferedBytes * 8;
    return 1;
}

// Both code readers. A code that lacks bits once the data has ended gives
// endOfData: FLT_ERR_READ in general, FLT_ERR_FORMAT for the code that must
// follow a clear code.
int32_t ReadCode(LzwDecoder* decoder, int32_t stream, int32_t endOfData) {
    if (decoder->bitPos + decoder->codeSize >= decoder->bitEnd) {
        int32_t size = 0;
        int32_t result = Refill(decoder, stream, &size);
        if (result != 1) return result;
        // A one-byte sub-block may not complete a wide code: take the next
        // sub-block too, behind it.
        if (decoder->bitPos + decoder->codeSize >= decoder->bitEnd && size > 0) {
            int32_t more = 0;
            result = ReadSubBlock(decoder, stream, decoder->bufferedBytes, &more);
            if (result != 1) return result;
            decoder->bufferedBytes += more;
            decoder->bitEnd += 8 * more;
        }
        if (decoder->bitPos + decoder->codeSize > decoder->bitEnd) return endOfData;
    }
    int32_t code = 0;
    for (int32_t bit = 0; bit < decoder->codeSize; ++bit) {
        int32_t at = decoder->bitPos + bit;
        code |= ((decoder->blockBuffer[at >> 3] >> (at & 7)) & 1) << bit;
    }
    decoder->bitPos += decoder->codeSize;
    return code;
}

bool PushPixel(LzwDecoder* decoder, int32_t value) {
    if (decoder->stackDepth >= LZW_STACK_ENTRIES) return false;
    decoder->pixelStack[decoder->stackDepth++] = value;
    return true;
}

// The table as a clear code leaves it: single pixels only, the narrowest codes.
void ResetTable(LzwDecoder* decoder) {
    for (int32_t entry = 0; entry < decoder->clearCode; ++entry) decoder->codeTable[entry].suffix = entry;
    decoder->codeLimit = 2 * decoder->clearCode;
    decoder->nextCode = decoder->clearCode + 2;
    decoder->stackDepth = 0;
    decoder->codeSize = decoder->minCodeSize + 1;
}

// A clear code was read, or the first code of the data: the table starts
// afresh and the first string is a single pixel. Returns that pixel, the end
// code, or a failure.
int32_t StartAfresh(LzwDecoder* decoder, int32_t stream, int32_t code) {
    ResetTable(decoder);
    bool firstCodeOfData = decoder->fresh && code != decoder->clearCode;
    if (!firstCodeOfData) {
        code = LzwCodeAfterClear(decoder, stream);
        // Clear codes in a row each start the table afresh.
        while (code == decoder->clearCode) {
            ResetTable(decoder);
            code = LzwCodeAfterClear(decoder, stream);
        }
        if (code < 0 || code == decoder->endCode) return code;
    }
    decoder->firstCode = code;
    decoder->oldCode = code;
    decoder->fresh = 0;
    return code;
}

// Any code but clear and end: pushes its string, adds the table entry it
// implies and returns the string's first pixel, or FLT_ERR_LZW when the string
// would overflow the stack (a table whose prefixes form a cycle).
int32_t ExpandCode(LzwDecoder* decoder, int32_t code) {
    int32_t incode = code;
    if (code >= decoder->nextCode) {
        // Not in the table yet: the previous string and its own first pixel.
        if (!PushPixel(decoder, decoder->firstCode)) return FLT_ERR_LZW;
        code = decoder->oldCode;
        incode = decoder->nextCode;
    }
    while (code >= decoder->clearCode) {
        if (!PushPixel(decoder, decoder->codeTable[code].suffix)) return FLT_ERR_LZW;
        code = decoder->codeTable[code].prefix;
    }
    decoder->firstCode = decoder->codeTable[code].suffix;
    if (!PushPixel(decoder, decoder->firstCode)) return FLT_ERR_LZW;
    if (decoder->nextCode < LZW_TABLE_ENTRIES) {
        decoder->codeTable[decoder->nextCode].prefix = decoder->oldCode;
        decoder->codeTable[decoder->nextCode].suffix = decoder->firstCode;
        decoder->nextCode += 1;
        if (decoder->nextCode >= decoder->codeLimit && decoder->codeLimit < LZW_TABLE_ENTRIES) {
            decoder->codeLimit *= 2;
            decoder->codeSize += 1;
        }
    }
    decoder->oldCode = incode;
    return decoder->pixelStack[--decoder->stackDepth];
}

}  // namespace

void LzwCodeReaderInit(LzwDecoder* decoder, int32_t minCodeSize) {
    memset(decoder, 0, sizeof *decoder);
    decoder->minCodeSize = minCodeSize;
    decoder->codeSize = minCodeSize + 1;
    decoder->clearCode = 1 << minCodeSize;
    decoder->endCode = decoder->clearCode + 1;
    decoder->nextCode = decoder->clearCode + 2;
    decoder->codeLimit = 2 * decoder->clearCode;
    decoder->fresh = 1;
    decoder->bufferedBytes = CARRIED_BYTES;
}

void LzwDecoderInit(LzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock) {
    LzwCodeReaderInit(decoder, minCodeSize);
    decoder->codeTable = static_cast<LzwTableEntry*>(tableBlock);
    decoder->pixelStack = static_cast<int32_t*>(stackBlock);
    for (int32_t entry = 0; entry < decoder->clearCode; ++entry) {
        decoder->codeTable[entry].prefix = 0;
        decoder->codeTable[entry].suffix = entry;
    }
}

int32_t LzwSkipRemainingData(LzwDecoder* decoder, int32_t stream) {
    uint8_t discard[MAX_SUB_BLOCK_BYTES];
    while (!decoder->terminatorSeen) {
        uint8_t length = 0;
        if (!ReadByte(stream, &length)) return FLT_ERR_READ;
        if (length == 0) decoder->terminatorSeen = 1;
        else if (!ReadExact(stream, discard, length)) return FLT_ERR_READ;
    }
    decoder->bitPos = decoder->bitEnd;
    return 0;
}

int32_t LzwNextCode(LzwDecoder* decoder, int32_t stream) { return ReadCode(decoder, stream, FLT_ERR_READ); }

int32_t LzwCodeAfterClear(LzwDecoder* decoder, int32_t stream) { return ReadCode(decoder, stream, FLT_ERR_FORMAT); }

int32_t LzwDecodeRow(LzwDecoder* decoder, int32_t stream, uint8_t* row, int32_t pixelCount) {
    for (int32_t x = 0; x < pixelCount; ++x) {
        int32_t pixel = 0;
        if (decoder->stackDepth > 0) {
            pixel = decoder->pixelStack[--decoder->stackDepth];
        } else {
            int32_t code = LzwNextCode(decoder, stream);
            if (code < 0) return code;
            if (code == decoder->endCode) return LzwSkipRemainingData(decoder, stream);
            if (code == decoder->clearCode || decoder->fresh) {
                // The first string after a clear is a single pixel, the code itself.
                pixel = StartAfresh(decoder, stream, code);
                if (pixel < 0) return pixel;
                if (pixel == decoder->endCode) return LzwSkipRemainingData(decoder, stream);
            } else {
                pixel = ExpandCode(decoder, code);
                if (pixel < 0) return pixel;
            }
        }
        row[x] = static_cast<uint8_t>(pixel);
    }
    return 0;
}
