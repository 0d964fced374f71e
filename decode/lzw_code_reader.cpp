// The code reader reads the data one sub-block at a time into blockBuffer,
// keeping the last two bytes of the previous sub-block in front so that a code
// may straddle sub-blocks.
#include "decode/lzw_code_reader.h"

#include <string.h>

#include "frame/host_records.h"

namespace {

enum : int32_t {
    CARRIED_BYTES = 2,
    CARRIED_BITS = 16,
    MAX_SUB_BLOCK_BYTES = 255,
};

// Reads one sub-block (its size byte, unless the terminator has been read,
// then its data) to position at of blockBuffer. *size receives the number of
// data bytes, 0 at the terminator. Returns false for a failed read.
bool ReadSubBlock(LzwCodeReader* codes, StreamReader* reader, int32_t at, int32_t* size) {
    *size = 0;
    if (codes->terminatorSeen) return true;
    uint8_t length = 0;
    if (!ReadOneByte(reader, &length)) return false;
    if (length == 0) {
        codes->terminatorSeen = 1;
        codes->dataExhausted = 1;
        return true;
    }
    if (!ReadBytes(reader, codes->blockBuffer + at, length)) return false;
    *size = length;
    return true;
}

// Moves the two last bytes to the front and reads the next sub-block behind
// them; the unread bits keep their place in front of the new data.
bool Refill(LzwCodeReader* codes, StreamReader* reader, int32_t* size) {
    codes->blockBuffer[0] = codes->blockBuffer[codes->bufferedBytes - 2];
    codes->blockBuffer[1] = codes->blockBuffer[codes->bufferedBytes - 1];
    if (!ReadSubBlock(codes, reader, CARRIED_BYTES, size)) return false;
    if (*size == 0) codes->dataExhausted = 1;
    codes->bitPos = codes->bitPos - codes->bitEnd + CARRIED_BITS;
    codes->bufferedBytes = *size + CARRIED_BYTES;
    codes->bitEnd = codes->bufferedBytes * 8;
    return true;
}

// Both code readers. A code that lacks bits once the data has ended gives
// endOfData: FLT_ERR_READ in general, FLT_ERR_FORMAT for the code that must
// follow a clear code.
int32_t ReadCode(LzwCodeReader* codes, StreamReader* reader, int32_t endOfData) {
    if (codes->bitPos + codes->codeSize >= codes->bitEnd) {
        int32_t size = 0;
        if (!Refill(codes, reader, &size)) return FLT_ERR_READ;
        // A one-byte sub-block may not complete a wide code: take the next
        // sub-block too, behind it.
        if (codes->bitPos + codes->codeSize >= codes->bitEnd && size > 0) {
            int32_t more = 0;
            if (!ReadSubBlock(codes, reader, codes->bufferedBytes, &more)) return FLT_ERR_READ;
            codes->bufferedBytes += more;
            codes->bitEnd += 8 * more;
        }
        if (codes->bitPos + codes->codeSize > codes->bitEnd) return endOfData;
    }
    // The four bytes from the code's first one hold it whole (a code has at
    // most 12 bits and starts at most 7 bits into its byte); they lie inside
    // the buffer, which has room behind the bytes a sub-block fills.
    uint32_t word = 0;
    memcpy(&word, codes->blockBuffer + (codes->bitPos >> 3), sizeof word);
    int32_t code = static_cast<int32_t>((word >> (codes->bitPos & 7)) & ((1u << codes->codeSize) - 1));
    codes->bitPos += codes->codeSize;
    return code;
}

}  // namespace

void LzwCodeReaderInit(LzwCodeReader* codes, int32_t minCodeSize) {
    memset(codes, 0, sizeof *codes);
    codes->minCodeSize = minCodeSize;
    codes->clearCode = 1 << minCodeSize;
    codes->endCode = codes->clearCode + 1;
    LzwRestartCodes(codes);
    codes->fresh = 1;
    codes->bufferedBytes = CARRIED_BYTES;
}

int32_t LzwNextCode(LzwCodeReader* codes, StreamReader* reader) { return ReadCode(codes, reader, FLT_ERR_READ); }

int32_t LzwCodeAfterClear(LzwCodeReader* codes, StreamReader* reader) { return ReadCode(codes, reader, FLT_ERR_FORMAT); }

int32_t LzwSkipRemainingData(LzwCodeReader* codes, StreamReader* reader) {
    // Read rather than skipped: the data goes on in the stream, and a read
    // continues from where the stream stands.
    uint8_t discard[MAX_SUB_BLOCK_BYTES];
    while (!codes->terminatorSeen) {
        uint8_t length = 0;
        if (!ReadOneByte(reader, &length)) return FLT_ERR_READ;
        if (length == 0) codes->terminatorSeen = 1;
        else if (!ReadBytes(reader, discard, length)) return FLT_ERR_READ;
    }
    codes->bitPos = codes->bitEnd;
    return FLT_OK;
}
