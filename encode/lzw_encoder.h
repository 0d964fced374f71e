// The LZW encoder: turns the pixels of one page into GIF image data, the
// variable-length code stream cut into 254-byte data sub-blocks, and drives
// the page's rows through the save request's fetchRow callback.
#ifndef GIFFLT_LZW_ENCODER_H
#define GIFFLT_LZW_ENCODER_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_writer.h"

enum : int32_t {
    LZW_HASH_SIZE = 5003,         // a prime above 4096
    LZW_HASH_TABLE_BYTES = 20012, // one block of 5003 32-bit entries
    LZW_CODE_LIMIT = 4096,
    LZW_MAX_CODE_BITS = 12,
    LZW_PACKET_BYTES = 254,       // every full data sub-block
};

struct LzwEncoder {
    int32_t codeSize;
    int32_t maxCodeSize;
    int32_t maxCode;
    int32_t codeLimit;
    int32_t hashSize;
    int32_t nextCode;
    int32_t resetPending;
    int32_t initialCodeSize;
    int32_t clearCode;
    int32_t endCode;
    uint32_t bitBuffer;
    int32_t bitCount;
    int32_t packetLength;
    uint8_t packet[256];
    int32_t writeResult;  // FLT_OK until a packet write comes up short, then FLT_ERR_WRITE
};

// The caller sets maxCodeSize (12), codeLimit (4096), hashSize (5003),
// bitBuffer and bitCount (0) and owns both hash tables (LZW_HASH_TABLE_BYTES
// each, contents on entry of no account) and the row buffer. hashKeys holds
// the string table, key and code packed in one word a slot; hashCodes a
// cache of the codes it holds, for runs and two-colour rows.
// initialCodeSize is the minimum code size plus one, 3 to 9. Returns FLT_OK
// once the end code is written, the first result of fetchRow other than 1,
// FLT_ERR_WRITE once a write has gone short, or FLT_ERR_BPP for a row holding a
// pixel at or above the clear code (checked before any code of that row is
// written); FLT_ERR_PARAM, before anything is fetched or written, when the
// record asks for another table than that one. A page without rows or
// columns fetches nothing and is written as a clear code and the end code.
int32_t LzwEncodeImage(const SaveRequest* request, LzwEncoder* encoder, int32_t initialCodeSize, StreamWriter* writer,
                       BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                       uint32_t saveFlags, uint32_t callbackParam1, uint32_t callbackParam2, int32_t* hashKeys,
                       int32_t* hashCodes, PaletteInfo* paletteInfo);

// Appends one code at the current width, then widens or resets the width
// (codes of at most 12 bits, 4096 of them); the end code also flushes the
// last bits and the packet to the writer. After a short write nothing more
// is written and writeResult says so.
void LzwPutCode(StreamWriter* writer, LzwEncoder* encoder, int32_t code);

#endif
