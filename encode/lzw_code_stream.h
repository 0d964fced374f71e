// The LZW encoder's code stream: codes packed least significant bit first
// into the encoder record's packet, which leaves as a data sub-block of 254
// bytes when full, and the code width that grows as codes are assigned.
#ifndef GIFFLT_LZW_CODE_STREAM_H
#define GIFFLT_LZW_CODE_STREAM_H

#include <stdint.h>
#include <string.h>

#include "encode/lzw_encoder.h"

// The record's code stream fields, taken out of the record while codes are
// appended, so that they can stay in registers: nothing else is stored
// through them.
struct CodeStream {
    uint32_t bitBuffer;  // the bits above bitCount are zero
    int32_t bitCount;    // below 8 between codes
    int32_t codeSize;
    int32_t maxCode;
    int32_t nextCode;
    int32_t packetLength;
    int32_t writeResult;
    StreamWriter* writer;
    uint8_t* packet;
};

CodeStream OpenCodeStream(LzwEncoder* encoder, StreamWriter* writer);
void CloseCodeStream(const CodeStream& codes, LzwEncoder* encoder);

// Writes the first length bytes of the packet as one data sub-block: the
// length byte, then the data. Returns FLT_ERR_WRITE once a write has gone
// short; after one (writeResult not FLT_OK) nothing more is written.
int32_t WriteSubBlock(StreamWriter* writer, const uint8_t* packet, int32_t length, int32_t writeResult);

// Appends a code at the current width; whole bytes go to the packet, and a
// full packet leaves as a sub-block of 254 bytes, the byte past them
// beginning the next. A code of at most 12 bits on top of at most 7 pending
// ones makes at most two whole bytes: both bytes are stored and only the
// whole ones counted, which the packet's room past 254 bytes allows.
[[gnu::always_inline]] inline void AppendCode(CodeStream* codes, uint32_t code) {
    uint32_t bits = codes->bitBuffer | code << codes->bitCount;
    int32_t count = codes->bitCount + codes->codeSize;
    uint16_t twoBytes = static_cast<uint16_t>(bits);
    memcpy(codes->packet + codes->packetLength, &twoBytes, 2);
    codes->packetLength += count >> 3;
    codes->bitBuffer = bits >> (count & ~7);
    codes->bitCount = count & 7;
    if (codes->packetLength >= LZW_PACKET_BYTES) {
        codes->writeResult = WriteSubBlock(codes->writer, codes->packet, LZW_PACKET_BYTES, codes->writeResult);
        codes->packet[0] = codes->packet[LZW_PACKET_BYTES];
        codes->packetLength -= LZW_PACKET_BYTES;
    }
}

// The width grows after the code that was emitted when the last code of the
// current width had been assigned.
[[gnu::always_inline]] inline void WidenAfterCode(CodeStream* codes) {
    if (codes->nextCode <= codes->maxCode) return;
    ++codes->codeSize;
    codes->maxCode = codes->codeSize == LZW_MAX_CODE_BITS ? LZW_CODE_LIMIT : (1 << codes->codeSize) - 1;
}

// After a clear code the codes have the initial width again.
inline void ResetWidth(CodeStream* codes, int32_t initialCodeSize) {
    codes->codeSize = initialCodeSize;
    codes->maxCode = (1 << initialCodeSize) - 1;
}

#endif
