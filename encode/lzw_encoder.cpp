#include "encode/lzw_encoder.h"

#include <string.h>

#include "encode/lzw_code_stream.h"
#include "encode/lzw_rows.h"
#include "encode/lzw_string_table.h"

namespace {

// One encoding beside its record: the code stream, the string table with
// its cache, and the string being matched with its last pixel, which carry
// from one row into the next.
struct PixelCoder {
    CodeStream codes;
    uint32_t* slots;
    uint16_t* cache;
    uint32_t cacheBytes;
    bool cacheInUse;  // zeroed once, then kept for the page
    bool pairCache;   // minimum code size 2: the cache of two-colour rows
    int32_t clearCode;
    int32_t initialCodeSize;
    uint32_t prefix;
    uint32_t previous;
    bool scattered;  // most pixels of the last row without runs emitted a code
};

void UseCache(PixelCoder* coder) {
    if (coder->cacheInUse) return;
    memset(coder->cache, 0, coder->cacheBytes);
    coder->cacheInUse = true;
}

// The string table is full: it starts afresh behind a clear code, and the
// cache with it.
[[gnu::noinline]] void RestartTable(PixelCoder* coder) {
    ClearSlots(coder->slots);
    if (coder->cacheInUse) memset(coder->cache, 0, coder->cacheBytes);
    coder->codes.nextCode = coder->clearCode + 2;
    AppendCode(&coder->codes, static_cast<uint32_t>(coder->clearCode));
    ResetWidth(&coder->codes, coder->initialCodeSize);
}

// A miss: emits the code of the string matched so far and enters the string
// with its next pixel at the slot where the look-up ended, over the key 0 if
// it ended there; when the table is full it starts afresh instead. Returns
// false after a short write.
[[gnu::always_inline]] inline bool EndString(PixelCoder* coder, uint32_t prefix, uint32_t slot, uint32_t word,
                                             uint32_t shiftedKey) {
    CodeStream* codes = &coder->codes;
    AppendCode(codes, prefix);
    if (codes->writeResult != FLT_OK) return false;
    WidenAfterCode(codes);
    int32_t code = codes->nextCode;
    if (code >= LZW_CODE_LIMIT) {
        RestartTable(coder);
        return codes->writeResult == FLT_OK;
    }
    if (word <= CODE_FIELD) coder->cache[KEY_ZERO_ENTRY] = 0;
    coder->slots[slot] = shiftedKey | static_cast<uint32_t>(code);
    codes->nextCode = code + 1;
    return true;
}

// Beyond every code: the step failed on a short write.
constexpr uint32_t STEP_FAILED = 0x1000;

// The string's step by one pixel once its first slot holds another key (or
// the code 4095, or nothing): the rest of the probe, and a miss where it
// ends, which codes the string and begins the next one with the pixel.
// Returns the next string's code: the string with the pixel when the table
// holds it, else the pixel; or STEP_FAILED.
[[gnu::always_inline]] inline uint32_t StepPastFirstSlot(PixelCoder* coder, uint32_t prefix, uint32_t pixel,
                                                         uint32_t slot) {
    uint32_t shiftedKey = ShiftedKey(pixel, prefix);
    uint32_t word = coder->slots[slot];
    if (word != EMPTY_SLOT) {
        uint32_t match = word ^ shiftedKey;
        if (match > CODE_FIELD) {
            slot = ProbeSlot(coder->slots, shiftedKey, slot, &word);
            match = word ^ shiftedKey;
        }
        if (word != EMPTY_SLOT && match <= CODE_FIELD) return match;
    }
    return EndString(coder, prefix, slot, word, shiftedKey) ? pixel : STEP_FAILED;
}

// The same out of line, for the loops that seldom take it, so that they
// keep their few values in registers.
[[gnu::noinline]] uint32_t StepPastFirstSlotOutOfLine(PixelCoder* coder, uint32_t prefix, uint32_t pixel,
                                                      uint32_t slot) {
    return StepPastFirstSlot(coder, prefix, pixel, slot);
}

// The code of the string with the pixel, from the next string a step gave:
// that string itself when the table found it (a code above the clear code),
// else (a pixel) the code just entered, or 0 when the table started afresh
// instead.
inline uint32_t StepCode(const PixelCoder* coder, uint32_t next) {
    if (next > static_cast<uint32_t>(coder->clearCode)) return next;
    uint32_t entered = static_cast<uint32_t>(coder->codes.nextCode - 1);
    return entered > static_cast<uint32_t>(coder->clearCode + 1) ? entered : 0;
}

// The first slot's word against the key: below 4095 it is the key's code.
// (An empty slot against the key of pixel 255 after code 4095 gives 4095.)
inline uint32_t FirstSlotMatch(const uint32_t* slots, uint32_t pixel, uint32_t prefix) {
    return slots[FirstSlot(pixel, prefix)] ^ ShiftedKey(pixel, prefix);
}

// Runs the pixels from `pixel` up to `end` through the string table: each
// pixel one look-up while the string grows, a code at each miss. Works on a
// copy of the coder, which the compiler may keep in registers. Returns
// FLT_OK or FLT_ERR_WRITE.
[[gnu::noinline]] int32_t EncodePixels(PixelCoder* shared, const uint8_t* pixel, const uint8_t* end) {
    PixelCoder coder = *shared;
    int32_t result = FLT_OK;
    while (pixel < end) {
        uint32_t c = *pixel++;
        uint32_t match = FirstSlotMatch(coder.slots, c, coder.prefix);
        if (match < CODE_FIELD) {
            coder.prefix = match;
            continue;
        }
        coder.prefix = StepPastFirstSlot(&coder, coder.prefix, c, FirstSlot(c, coder.prefix));
        if (coder.prefix == STEP_FAILED) {
            result = FLT_ERR_WRITE;
            break;
        }
    }
    *shared = coder;
    return result;
}

// The same for pixels that seldom repeat a string, where most pixels are a
// miss and whether the probe ends at its first slot, or one, two or three
// further on, is a coin toss: past a first slot that does not hold the key,
// the first slot and the next three of the probe are judged together,
// without a branch, and the probe goes on slot by slot only when none of
// them ends it.
[[gnu::noinline]] int32_t EncodeScatteredPixels(PixelCoder* shared, const uint8_t* pixel, const uint8_t* end) {
    PixelCoder coder = *shared;
    int32_t result = FLT_OK;
    while (pixel < end) {
        uint32_t c = *pixel++;
        uint32_t slot = FirstSlot(c, coder.prefix);
        uint32_t word = coder.slots[slot];
        uint32_t shiftedKey = ShiftedKey(c, coder.prefix);
        uint32_t match = word ^ shiftedKey;
        if (match < CODE_FIELD) {
            coder.prefix = match;
            continue;
        }
        // Slot 0 has another probe, and a first slot holding the key 0 does
        // not end it, unlike the slots past it.
        if (slot == 0 || word <= CODE_FIELD) {
            coder.prefix = StepPastFirstSlot(&coder, coder.prefix, c, slot);
        } else {
            const uint32_t displacement = LZW_HASH_SIZE - slot;
            uint32_t probe[4];
            probe[0] = slot;
            probe[1] = NextProbeSlot(slot, displacement);
            probe[2] = NextProbeSlot(probe[1], displacement);
            probe[3] = NextProbeSlot(probe[2], displacement);
            const uint32_t* slots = coder.slots;
            uint32_t ends = ProbeEndsAtMask(word, slots[probe[1]], slots[probe[2]], slots[probe[3]], shiftedKey);
            if (ends == 0) {
                slot = ProbeSlotFrom(slots, shiftedKey, probe[3], displacement, &word);
            } else {
                slot = probe[__builtin_ctz(ends)];
                word = slots[slot];
            }
            match = word ^ shiftedKey;
            if (word != EMPTY_SLOT && match <= CODE_FIELD) {
                coder.prefix = match;
                continue;
            }
            coder.prefix = EndString(&coder, coder.prefix, slot, word, shiftedKey) ? c : STEP_FAILED;
        }
        if (coder.prefix == STEP_FAILED) {
            result = FLT_ERR_WRITE;
            break;
        }
    }
    *shared = coder;
    return result;
}

// The same for a row made mostly of runs: a pixel that repeats the last one
// takes the string's next step from the run cache where it is known there.
// The cache learns each step the table finds or enters.
[[gnu::noinline]] int32_t EncodeRunPixels(PixelCoder* coder, const uint8_t* pixel, const uint8_t* end) {
    const uint32_t* slots = coder->slots;
    uint16_t* runs = coder->cache;
    uint32_t prefix = coder->prefix;
    uint32_t previous = coder->previous;
    while (pixel < end) {
        uint32_t c = *pixel++;
        if (c == previous) {
            uint32_t cached = runs[prefix];
            if (cached != 0) {
                prefix = cached;
                continue;
            }
        }
        uint32_t next = FirstSlotMatch(slots, c, prefix);
        if (next >= CODE_FIELD) next = StepPastFirstSlotOutOfLine(coder, prefix, c, FirstSlot(c, prefix));
        if (next == STEP_FAILED) return FLT_ERR_WRITE;
        if (c == previous) runs[prefix] = static_cast<uint16_t>(StepCode(coder, next));
        previous = c;
        prefix = next;
    }
    coder->prefix = prefix;
    coder->previous = previous;
    return FLT_OK;
}

// The same for a row of pixels 0 and 1 at minimum code size 2: every step is
// taken from the pair cache where it is known there. The cache learns each
// step the table finds or enters.
[[gnu::noinline]] int32_t EncodePairPixels(PixelCoder* coder, const uint8_t* pixel, const uint8_t* end) {
    const uint32_t* slots = coder->slots;
    uint16_t* pairs = coder->cache;
    uint32_t prefix = coder->prefix;
    while (pixel < end) {
        uint32_t c = *pixel++;
        uint32_t cached = pairs[2 * prefix + c];
        if (__builtin_expect(cached != 0, 1)) {
            prefix = cached;
            continue;
        }
        uint32_t next = FirstSlotMatch(slots, c, prefix);
        if (next >= CODE_FIELD) next = StepPastFirstSlotOutOfLine(coder, prefix, c, FirstSlot(c, prefix));
        if (next == STEP_FAILED) return FLT_ERR_WRITE;
        pairs[2 * prefix + c] = static_cast<uint16_t>(StepCode(coder, next));
        prefix = next;
    }
    coder->prefix = prefix;
    return FLT_OK;
}

// Whether most pixels of the row repeat the one before, judged on every
// fourth pair: there the run cache saves the probes.
bool RowRunsLong(const uint8_t* row, int32_t width) {
    int32_t pairs = 0;
    int32_t repeats = 0;
    for (int32_t x = 0; x + 1 < width; x += 4) {
        ++pairs;
        repeats += row[x] == row[x + 1];
    }
    return pairs > 0 && repeats * 4 >= pairs * 3;
}

// Encodes the row's pixels from x on with the loop that suits it.
int32_t EncodeRow(PixelCoder* coder, const uint8_t* row, int32_t x, int32_t width, uint32_t pixelBits) {
    int32_t result;
    if (coder->pairCache ? pixelBits <= 1 : RowRunsLong(row, width)) {
        UseCache(coder);
        result = coder->pairCache ? EncodePairPixels(coder, row + x, row + width)
                                  : EncodeRunPixels(coder, row + x, row + width);
    } else {
        int32_t before = coder->codes.nextCode;
        result = coder->scattered ? EncodeScatteredPixels(coder, row + x, row + width)
                                  : EncodePixels(coder, row + x, row + width);
        // The codes this row emitted, as many as it entered but where the
        // table started afresh; a row that emitted one for every other
        // pixel or more is followed by one of the same kind.
        int32_t emitted = coder->codes.nextCode - before;
        if (emitted < 0) emitted += LZW_CODE_LIMIT - (coder->clearCode + 2);
        coder->scattered = emitted * 2 > width - x;
    }
    coder->previous = row[width - 1];
    return result;
}

}  // namespace

int32_t LzwEncodeImage(const SaveRequest* request, LzwEncoder* encoder, int32_t initialCodeSize, StreamWriter* writer,
                       BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer, uint32_t saveFlags,
                       uint32_t callbackParam1, uint32_t callbackParam2, int32_t* hashKeys, int32_t* hashCodes,
                       PaletteInfo* paletteInfo) {
    // The table's size, the key and the slot are fixed at compile time.
    if (encoder->maxCodeSize != LZW_MAX_CODE_BITS || encoder->codeLimit != LZW_CODE_LIMIT ||
        encoder->hashSize != LZW_HASH_SIZE) {
        return FLT_ERR_PARAM;
    }
    encoder->initialCodeSize = initialCodeSize;
    encoder->codeSize = initialCodeSize;
    encoder->maxCode = (1 << encoder->codeSize) - 1;
    encoder->resetPending = 0;
    encoder->packetLength = 0;
    encoder->clearCode = 1 << (initialCodeSize - 1);
    encoder->endCode = encoder->clearCode + 1;
    encoder->nextCode = encoder->clearCode + 2;
    encoder->writeResult = FLT_OK;

    const int32_t width = bitmap->width;
    const int32_t height = bitmap->height;

    // A page without pixels has no row to fetch: its data is a clear code and
    // the end code.
    if (width <= 0 || height <= 0) {
        LzwPutCode(writer, encoder, encoder->clearCode);
        LzwPutCode(writer, encoder, encoder->endCode);
        return encoder->writeResult;
    }

    const RowSource source = {request,   bitmap,         prepared,       rowBuffer,
                              saveFlags, callbackParam1, callbackParam2, paletteInfo};
    RowOrder order = {0, 0, height, (request->options->optionFlags & OPT_INTERLACE) != 0};

    uint32_t pixelBits = 0;
    int32_t result = FetchImageRow(source, order.row, encoder->clearCode, &pixelBits);
    if (result != FLT_OK) return result;
    AdvanceRow(&order);

    uint32_t* slots = reinterpret_cast<uint32_t*>(hashKeys);
    ClearSlots(slots);
    LzwPutCode(writer, encoder, encoder->clearCode);
    if (encoder->writeResult != FLT_OK) return encoder->writeResult;

    bool pairCache = encoder->clearCode == 4;
    PixelCoder coder = {OpenCodeStream(encoder, writer),
                        slots,
                        reinterpret_cast<uint16_t*>(hashCodes),
                        static_cast<uint32_t>(pairCache ? PAIR_CACHE_ENTRIES : RUN_CACHE_ENTRIES) * 2,
                        false,
                        pairCache,
                        encoder->clearCode,
                        initialCodeSize,
                        rowBuffer[0],
                        rowBuffer[0],
                        false};
    int32_t x = 1;
    for (;;) {
        result = EncodeRow(&coder, rowBuffer, x, width, pixelBits);
        CloseCodeStream(coder.codes, encoder);
        if (result != FLT_OK) return result;
        if (order.row >= height) break;
        result = FetchImageRow(source, order.row, encoder->clearCode, &pixelBits);
        if (result != FLT_OK) return result;
        AdvanceRow(&order);
        x = 0;
    }

    LzwPutCode(writer, encoder, static_cast<int32_t>(coder.prefix));
    LzwPutCode(writer, encoder, encoder->endCode);
    return encoder->writeResult;
}
