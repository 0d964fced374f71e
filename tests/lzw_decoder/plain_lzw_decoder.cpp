// The plain LZW decoder expands each code's string through the pixel stack.
// It is kept simple on purpose: it is the reference that the plug-in's
// decoder must agree with, input for input.
#include "tests/lzw_decoder/plain_lzw_decoder.h"

#include "frame/host_records.h"

namespace {

static_assert(LZW_TABLE_ENTRIES * sizeof(LzwTableEntry) == LZW_TABLE_BYTES, "the table fills the table block");
static_assert(PLAIN_STACK_ENTRIES * sizeof(int32_t) == LZW_STACK_BYTES, "the stack fills the stack block");

bool PushPixel(PlainLzwDecoder* decoder, int32_t value) {
    if (decoder->stackDepth >= PLAIN_STACK_ENTRIES) return false;
    decoder->pixelStack[decoder->stackDepth++] = value;
    return true;
}

// The table as a clear code leaves it: single pixels only, the narrowest codes.
void ResetTable(PlainLzwDecoder* decoder) {
    for (int32_t entry = 0; entry < decoder->codes.clearCode; ++entry) decoder->codeTable[entry].suffix = entry;
    LzwRestartCodes(&decoder->codes);
    decoder->stackDepth = 0;
}

// A clear code was read, or the first code of the data: the table starts
// afresh and the first string is a single pixel. Returns that pixel, the end
// code, or a failure.
int32_t StartAfresh(PlainLzwDecoder* decoder, StreamReader* reader, int32_t code) {
    LzwCodeReader* codes = &decoder->codes;
    ResetTable(decoder);
    bool firstCodeOfData = codes->fresh && code != codes->clearCode;
    if (!firstCodeOfData) {
        code = LzwCodeAfterClear(codes, reader);
        // Clear codes in a row each start the table afresh.
        while (code == codes->clearCode) {
            ResetTable(decoder);
            code = LzwCodeAfterClear(codes, reader);
        }
        if (code < 0 || code == codes->endCode) return code;
    }
    codes->firstCode = code;
    codes->oldCode = code;
    codes->fresh = 0;
    return code;
}

// Any code but clear and end: pushes its string, adds the table entry it
// implies and returns the string's first pixel, or FLT_ERR_LZW when the string
// would overflow the stack (a table whose prefixes form a cycle).
int32_t ExpandCode(PlainLzwDecoder* decoder, int32_t code) {
    LzwCodeReader* codes = &decoder->codes;
    int32_t incode = code;
    if (code >= codes->nextCode) {
        // Not in the table yet: the previous string and its own first pixel.
        if (!PushPixel(decoder, codes->firstCode)) return FLT_ERR_LZW;
        code = codes->oldCode;
        incode = codes->nextCode;
    }
    while (code >= codes->clearCode) {
        if (!PushPixel(decoder, decoder->codeTable[code].suffix)) return FLT_ERR_LZW;
        code = decoder->codeTable[code].prefix;
    }
    codes->firstCode = decoder->codeTable[code].suffix;
    if (!PushPixel(decoder, codes->firstCode)) return FLT_ERR_LZW;
    if (codes->nextCode < LZW_TABLE_ENTRIES) {
        decoder->codeTable[codes->nextCode].prefix = codes->oldCode;
        decoder->codeTable[codes->nextCode].suffix = codes->firstCode;
        codes->nextCode += 1;
        LzwWidenCodes(codes->nextCode, &codes->codeLimit, &codes->codeSize);
    }
    codes->oldCode = incode;
    return decoder->pixelStack[--decoder->stackDepth];
}

}  // namespace

void PlainLzwDecoderInit(PlainLzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock) {
    LzwCodeReaderInit(&decoder->codes, minCodeSize);
    decoder->codeTable = static_cast<LzwTableEntry*>(tableBlock);
    decoder->pixelStack = static_cast<int32_t*>(stackBlock);
    decoder->stackDepth = 0;
    for (int32_t entry = 0; entry < decoder->codes.clearCode; ++entry) {
        decoder->codeTable[entry].prefix = 0;
        decoder->codeTable[entry].suffix = entry;
    }
}

int32_t PlainLzwDecodeRow(PlainLzwDecoder* decoder, StreamReader* reader, uint8_t* row, int32_t pixelCount) {
    LzwCodeReader* codes = &decoder->codes;
    for (int32_t x = 0; x < pixelCount; ++x) {
        int32_t pixel = 0;
        if (decoder->stackDepth > 0) {
            pixel = decoder->pixelStack[--decoder->stackDepth];
        } else {
            int32_t code = LzwNextCode(codes, reader);
            if (code < 0) return code;
            if (code == codes->endCode) return LzwSkipRemainingData(codes, reader);
            if (code == codes->clearCode || codes->fresh) {
                // The first string after a clear is a single pixel, the code itself.
                pixel = StartAfresh(decoder, reader, code);
                if (pixel < 0) return pixel;
                if (pixel == codes->endCode) return LzwSkipRemainingData(codes, reader);
            } else {
                pixel = ExpandCode(decoder, code);
                if (pixel < 0) return pixel;
            }
        }
        row[x] = static_cast<uint8_t>(pixel);
    }
    return FLT_OK;
}
