#include "decode/lzw_decoder.h"

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "frame/host_records.h"

namespace {

enum : int32_t {
    CHUNK_BYTES = 8,
    TWO_CHUNKS = 16,
    MARKED_LENGTH = 0xFFFF,  // the clear and end codes: no string is that long
    ROW_FULL = 0x10000,      // above every code and failure
    WIDTH_CHANGED = 0x10001,
    FIRST_FIXED_WIDTH = 3,  // the narrowest width with a loop of its own
    // An entry's 16-bit words after its tail.
    LENGTH_WORD = 4,
    HEAD_WORD = 5,
    PREFIX_WORD = 6,
};

// A string of a regular run has fewer pixels than the table has entries, so
// one that starts below this fits the stage, with the chunk it writes past
// its end.
constexpr int32_t STAGE_FILL = int32_t{LZW_STAGE_BYTES} - int32_t{LZW_TABLE_ENTRIES} - int32_t{CHUNK_BYTES};

inline uint64_t LoadChunk(const uint8_t* from) {
    uint64_t chunk;
    memcpy(&chunk, from, sizeof chunk);
    return chunk;
}

inline void StoreChunk(uint8_t* to, uint64_t chunk) { memcpy(to, &chunk, sizeof chunk); }

// The plain suffix of an entry: the last pixel of its tail.
inline uint8_t PlainSuffix(const LzwCodeEntry* entry) { return entry->tail[(entry->length - 1) & (CHUNK_BYTES - 1)]; }

// Writes the string of entry at `at` in whole chunks, so up to seven bytes
// after it are written too: the tail, and before it the chunks of the head,
// each a full eight.
inline void WriteString(const LzwCodeEntry* entries, const LzwCodeEntry* entry, uint8_t* at) {
    int32_t length = entry->length;
    if (length <= CHUNK_BYTES) {
        StoreChunk(at, LoadChunk(entry->tail));
        return;
    }
    if (length <= TWO_CHUNKS) {
        StoreChunk(at, LoadChunk(entries[entry->head].tail));
        StoreChunk(at + CHUNK_BYTES, LoadChunk(entry->tail));
        return;
    }
    uint8_t* tailAt = at + ((length - 1) & ~(CHUNK_BYTES - 1));
    StoreChunk(tailAt, LoadChunk(entry->tail));
    int32_t head = entry->head;
    while (tailAt > at) {
        tailAt -= CHUNK_BYTES;
        StoreChunk(tailAt, LoadChunk(entries[head].tail));
        head = entries[head].head;
    }
}

// What a regular run keeps in locals while it lasts, and hands from one
// width's loop to the next.
struct RunCounters {
    LzwCodeEntry* made;       // the entry nextCode: the next one to make
    LzwCodeEntry* steadyEnd;  // entries before it are made without a change of width
    int32_t codeLimit;
    int32_t codeSize;
    uint32_t codeMask;
    int32_t readEnd;  // codes that start below this bit are read without a refill
    int32_t bitPos;
    int32_t previous;  // the code read last
    int32_t x;         // the row's pixels before it are in place
    uint8_t* out;      // where the next string goes on the stage
    uint8_t* stageEnd;
};

inline int32_t SteadyEnd(int32_t codeLimit) { return codeLimit < LZW_TABLE_ENTRIES ? codeLimit - 1 : LZW_TABLE_ENTRIES; }

// Entry `entry` becomes the string of entry `from` followed by pixel: a copy
// of from, one pixel longer. The pixel goes in with a byte store; the tail
// bytes after it keep from's, of no meaning.
inline void DefineEntry(LzwCodeEntry* entry, const LzwCodeEntry* from, int32_t fromCode, uint8_t pixel) {
    int32_t length = from->length;
    int32_t used = length & (CHUNK_BYTES - 1);  // pixels of from's tail; 0: it is full
    // The copy takes its new length, head and prefix on the way, so that
    // the entry is stored whole and then given its pixel.
    __m128i copy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    copy = _mm_insert_epi16(copy, length + 1, LENGTH_WORD);
    if (used == 0) copy = _mm_insert_epi16(copy, fromCode, HEAD_WORD);
    copy = _mm_insert_epi16(copy, fromCode, PREFIX_WORD);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(entry), copy);
    entry->tail[used] = pixel;
}

// DefineEntry at nextCode, counted: the width grows when nextCode reaches
// codeLimit, until that is the table's size. At 4096 entries the table stops
// growing.
inline void AddEntry(LzwCodeEntry* entries, RunCounters* run, const LzwCodeEntry* from, int32_t fromCode,
                     uint8_t pixel) {
    if (run->made < run->steadyEnd) {
        DefineEntry(run->made, from, fromCode, pixel);
        run->made += 1;
        return;
    }
    int32_t nextCode = static_cast<int32_t>(run->made - entries);
    if (nextCode >= LZW_TABLE_ENTRIES) return;
    DefineEntry(run->made, from, fromCode, pixel);
    run->made += 1;
    if (LzwWidenCodes(nextCode + 1, &run->codeLimit, &run->codeSize)) {
        run->codeMask = (1u << run->codeSize) - 1;
        run->readEnd -= 1;
        run->steadyEnd = entries + SteadyEnd(run->codeLimit);
    }
}

// Copies pending pixels to the row from x on; returns the new x.
inline int32_t TakePending(LzwDecoder* decoder, uint8_t* row, int32_t x, int32_t pixelCount) {
    if (decoder->pendingCount == 0) return x;
    int32_t moved = decoder->pendingCount < pixelCount - x ? decoder->pendingCount : pixelCount - x;
    // Mostly the few pixels of a string that ran past the last row's end.
    if (moved <= CHUNK_BYTES) {
        for (int32_t i = 0; i < moved; ++i) row[x + i] = decoder->pending[i];
    } else {
        memcpy(row + x, decoder->pending, moved);
    }
    decoder->pending += moved;
    decoder->pendingCount -= moved;
    return x + moved;
}

// The code table as a clear code leaves it.
void ResetCounters(LzwDecoder* decoder) {
    LzwRestartCodes(&decoder->codes);
    decoder->pendingCount = 0;
}

// A clear code, or the first code of the data: as a plain decoder, returns
// the single pixel that starts the table, the end code, or a failure. A first
// code at or above the clear code names no string of this run: the strings
// up to the next clear code then follow the plain table only.
int32_t StartAfresh(LzwDecoder* decoder, StreamReader* reader, int32_t code) {
    LzwCodeReader* codes = &decoder->codes;
    ResetCounters(decoder);
    if (!codes->fresh || code == codes->clearCode) {
        code = LzwCodeAfterClear(codes, reader);
        while (code == codes->clearCode) {
            ResetCounters(decoder);
            code = LzwCodeAfterClear(codes, reader);
        }
        if (code < 0 || code == codes->endCode) return code;
    }
    codes->firstCode = code;
    codes->oldCode = code;
    codes->fresh = 0;
    decoder->irregular = code >= codes->clearCode ? 1 : 0;
    return code;
}

// The entry of a single pixel: its code, as a clear code leaves it.
constexpr LzwCodeEntry LiteralEntry(int32_t code) {
    uint8_t pixel = static_cast<uint8_t>(code);
    return LzwCodeEntry{{pixel, 0, 0, 0, 0, 0, 0, 0}, 1, static_cast<uint16_t>(code), 0, pixel, 0};
}

enum : int32_t { LITERAL_ENTRIES = 256 };

struct LiteralTable {
    LzwCodeEntry entries[LITERAL_ENTRIES];
    constexpr LiteralTable() : entries() {
        for (int32_t code = 0; code < LITERAL_ENTRIES; ++code) entries[code] = LiteralEntry(code);
    }
};

constexpr LiteralTable LITERAL_TABLE;

// What a plain table holds at an entry that nothing has written yet.
const LzwCodeEntry UNWRITTEN_ENTRY = {};

// The entry of code as a plain table holds it.
inline const LzwCodeEntry* PlainEntry(const LzwDecoder* decoder, int32_t code) {
    return code < decoder->entriesWritten ? &decoder->entries[code] : &UNWRITTEN_ENTRY;
}

// The plain expansion, for irregular runs: the string goes on the stack from
// its last pixel down, and becomes the pending pixels. FLT_ERR_LZW when it
// would not fit (a table whose prefixes form a cycle). The entries it makes
// hold only what the plain table holds: a prefix, and the suffix as a tail
// of one pixel.
int32_t ExpandThroughStack(LzwDecoder* decoder, int32_t code) {
    LzwCodeReader* codes = &decoder->codes;
    LzwCodeEntry* entries = decoder->entries;
    uint8_t* stack = decoder->stack;
    int32_t top = LZW_STACK_ENTRIES;
    int32_t incode = code;
    if (code >= codes->nextCode) {
        stack[--top] = static_cast<uint8_t>(codes->firstCode);
        code = codes->oldCode;
        incode = codes->nextCode;
    }
    while (code >= codes->clearCode) {
        if (top == 0) return FLT_ERR_LZW;
        const LzwCodeEntry* entry = PlainEntry(decoder, code);
        stack[--top] = PlainSuffix(entry);
        code = entry->prefix;
    }
    codes->firstCode = PlainSuffix(&entries[code]);
    if (top == 0) return FLT_ERR_LZW;
    stack[--top] = static_cast<uint8_t>(codes->firstCode);
    if (codes->nextCode < LZW_TABLE_ENTRIES) {
        LzwCodeEntry* entry = &entries[codes->nextCode];
        entry->prefix = static_cast<uint16_t>(codes->oldCode);
        entry->tail[0] = static_cast<uint8_t>(codes->firstCode);
        entry->length = 1;
        codes->nextCode += 1;
        if (codes->nextCode > decoder->entriesWritten) decoder->entriesWritten = codes->nextCode;
        LzwWidenCodes(codes->nextCode, &codes->codeLimit, &codes->codeSize);
    }
    codes->oldCode = incode;
    decoder->pending = stack + top;
    decoder->pendingCount = LZW_STACK_ENTRIES - top;
    return FLT_OK;
}

// The code at bitPos, in the low bits.
inline uint32_t PeekCode(const uint8_t* buffer, int32_t bitPos) {
    uint32_t word;
    memcpy(&word, buffer + (bitPos >> 3), sizeof word);  // inside the buffer: see LZW_BLOCK_BUFFER_BYTES
    return word >> (bitPos & 7);
}

// In the loop of one width, the entries before the one returned are made
// from codes read without a refill and without a change of width: one test
// a code instead of two. `made` is the entry the next code makes and
// bitPos where that code starts.
template <int32_t Width>
inline LzwCodeEntry* QuickEnd(const RunCounters* run, LzwCodeEntry* made, int32_t bitPos) {
    if (Width == 0 || bitPos >= run->readEnd || made >= run->steadyEnd) return made;
    int32_t codes = (run->readEnd - bitPos + Width - 1) / Width;
    int32_t steady = static_cast<int32_t>(run->steadyEnd - made);
    return made + (codes < steady ? codes : steady);
}

// Where the stage stops taking strings for the row at x: at the row's end or
// where a longest string would no longer fit.
inline uint8_t* StageEnd(uint8_t* stage, int32_t x, int32_t pixelCount) {
    return stage + (pixelCount - x < STAGE_FILL ? pixelCount - x : STAGE_FILL);
}

// The codes of a regular run at one width, Width bits, as long as new
// entries leave it so: with the width a constant, the loop keeps more of its
// state in registers. Width 0 stands for any width: it takes the codes whose
// entries change the width, those of a full table, and the narrow widths
// that have no loop of their own. Returns WIDTH_CHANGED when the other kind
// of loop is due, else as DecodeRegularRun. The hot state lives in locals
// and goes back to the decoder around every call out.
template <int32_t Width>
int32_t DecodeCodes(LzwDecoder* decoder, StreamReader* reader, uint8_t* row, RunCounters* state, int32_t pixelCount) {
    LzwCodeReader* codes = &decoder->codes;
    LzwCodeEntry* entries = decoder->entries;
    uint8_t* stage = decoder->stage;
    const uint8_t* buffer = codes->blockBuffer;
    const uint32_t clearCode = static_cast<uint32_t>(codes->clearCode);
    RunCounters run = *state;
    int32_t bitPos = run.bitPos;
    int32_t previous = run.previous;
    const LzwCodeEntry* prior = &entries[previous];  // its entry
    int32_t x = run.x;
    uint8_t* out = run.out;
    uint8_t* stageEnd = run.stageEnd;
    int32_t stop = ROW_FULL;
    LzwCodeEntry* quickEnd = QuickEnd<Width>(&run, run.made, bitPos);
    for (;;) {
        int32_t code = 0;
        if (Width != 0 && run.made < quickEnd) {
            code = static_cast<int32_t>(PeekCode(buffer, bitPos) & ((1u << Width) - 1));
            bitPos += Width;
        } else {
            bool steady = run.made < run.steadyEnd;
            if (Width != 0 ? !steady : steady && run.codeSize >= FIRST_FIXED_WIDTH) {
                stop = WIDTH_CHANGED;
                break;
            }
            const int32_t codeSize = Width != 0 ? Width : run.codeSize;
            if (bitPos < run.readEnd) {
                // The code reader's test: it refills at exactly the other codes.
                code = static_cast<int32_t>(PeekCode(buffer, bitPos) & run.codeMask);
                bitPos += codeSize;
            } else {
                codes->bitPos = bitPos;
                codes->codeSize = codeSize;
                code = LzwNextCode(codes, reader);
                bitPos = codes->bitPos;
                run.readEnd = codes->bitEnd - codeSize;
                if (code < 0) {
                    stop = code;
                    break;
                }
            }
            quickEnd = QuickEnd<Width>(&run, run.made + 1, bitPos);
        }
        const LzwCodeEntry* entry = &entries[code];
        int32_t made = static_cast<int32_t>(run.made - entries);
        uint8_t pixel = 0;
        const LzwCodeEntry* string = entry;
        if (entry < run.made) {
            int32_t length = entry->length;
            // The clear and end codes are marked longer than any string.
            if (length > TWO_CHUNKS && static_cast<uint32_t>(code) - clearCode < 2) {
                stop = code;
                break;
            }
            WriteString(entries, entry, out);
            pixel = entry->first;
            out += length;
        } else {
            // Not in the table yet, or beyond it: the previous string and its
            // own first pixel, which is the entry made now. The previous
            // string is written, not the new entry that was just stored.
            string = run.made;
            pixel = prior->first;
            int32_t length = prior->length;
            WriteString(entries, prior, out);
            out[length] = pixel;
            code = made;
            out += length + 1;
        }
        if (Width != 0) {
            DefineEntry(run.made, prior, previous, pixel);
            run.made += 1;
        } else {
            AddEntry(entries, &run, prior, previous, pixel);
        }
        previous = code;
        prior = string;
        if (out < stageEnd) continue;
        int32_t staged = static_cast<int32_t>(out - stage);
        if (staged >= pixelCount - x) {
            // The row is full; the rest of the string waits on the stage.
            int32_t wanted = pixelCount - x;
            memcpy(row + x, stage, wanted);
            decoder->pending = stage + wanted;
            decoder->pendingCount = staged - wanted;
            x = pixelCount;
            out = stage;
            break;
        }
        memcpy(row + x, stage, staged);
        x += staged;
        out = stage;
        stageEnd = StageEnd(stage, x, pixelCount);
    }
    run.bitPos = bitPos;
    run.previous = previous;
    run.x = x;
    run.out = out;
    run.stageEnd = stageEnd;
    *state = run;
    return stop;
}

// The codes of a regular run, from x on, while the row wants pixels and the
// codes are neither clear nor end codes. Returns ROW_FULL, the clear or end
// code it stopped at, or a failure of the code reader; the pixels staged by
// then are in the row.
int32_t DecodeRegularRun(LzwDecoder* decoder, StreamReader* reader, uint8_t* row, int32_t* at, int32_t pixelCount) {
    LzwCodeReader* codes = &decoder->codes;
    LzwCodeEntry* entries = decoder->entries;
    uint8_t* stage = decoder->stage;
    RunCounters run = {entries + codes->nextCode,
                       entries + SteadyEnd(codes->codeLimit),
                       codes->codeLimit,
                       codes->codeSize,
                       (1u << codes->codeSize) - 1,
                       codes->bitEnd - codes->codeSize,
                       codes->bitPos,
                       codes->oldCode,
                       *at,
                       stage,
                       StageEnd(stage, *at, pixelCount)};
    int32_t stop = WIDTH_CHANGED;
    while (stop == WIDTH_CHANGED) {
        bool steady = run.made < run.steadyEnd;
        switch (steady ? run.codeSize : 0) {
        case 3: stop = DecodeCodes<3>(decoder, reader, row, &run, pixelCount); break;
        case 4: stop = DecodeCodes<4>(decoder, reader, row, &run, pixelCount); break;
        case 5: stop = DecodeCodes<5>(decoder, reader, row, &run, pixelCount); break;
        case 6: stop = DecodeCodes<6>(decoder, reader, row, &run, pixelCount); break;
        case 7: stop = DecodeCodes<7>(decoder, reader, row, &run, pixelCount); break;
        case 8: stop = DecodeCodes<8>(decoder, reader, row, &run, pixelCount); break;
        case 9: stop = DecodeCodes<9>(decoder, reader, row, &run, pixelCount); break;
        case 10: stop = DecodeCodes<10>(decoder, reader, row, &run, pixelCount); break;
        case 11: stop = DecodeCodes<11>(decoder, reader, row, &run, pixelCount); break;
        case 12: stop = DecodeCodes<12>(decoder, reader, row, &run, pixelCount); break;
        default: stop = DecodeCodes<0>(decoder, reader, row, &run, pixelCount); break;
        }
    }
    // A row that filled has taken its pixels from the stage already.
    int32_t staged = static_cast<int32_t>(run.out - stage);
    if (staged > 0) memcpy(row + run.x, stage, staged);
    codes->bitPos = run.bitPos;
    codes->codeSize = run.codeSize;
    codes->nextCode = static_cast<int32_t>(run.made - entries);
    if (codes->nextCode > decoder->entriesWritten) decoder->entriesWritten = codes->nextCode;
    codes->codeLimit = run.codeLimit;
    codes->oldCode = run.previous;
    codes->firstCode = entries[run.previous].first;
    *at = run.x + staged;
    return stop;
}

}  // namespace

void LzwDecoderInit(LzwDecoder* decoder, int32_t minCodeSize, void* tableBlock, void* stackBlock) {
    LzwCodeReaderInit(&decoder->codes, minCodeSize);
    decoder->entries = static_cast<LzwCodeEntry*>(stackBlock);
    decoder->stage = static_cast<uint8_t*>(tableBlock);
    decoder->stack = decoder->stage + LZW_STAGE_BYTES;
    decoder->pending = decoder->stage;
    decoder->pendingCount = 0;
    decoder->irregular = 0;
    // The single pixels as a clear code leaves them (the 256 that hold a
    // byte's value copied from a table, any others one by one), and the clear
    // and end codes, marked; every other entry is written before it is read.
    int32_t clearCode = decoder->codes.clearCode;
    int32_t copied = clearCode < LITERAL_ENTRIES ? clearCode : LITERAL_ENTRIES;
    memcpy(decoder->entries, LITERAL_TABLE.entries, copied * sizeof(LzwCodeEntry));
    for (int32_t code = copied; code < clearCode; ++code) decoder->entries[code] = LiteralEntry(code);
    for (int32_t code = clearCode; code < clearCode + 2; ++code) {
        decoder->entries[code] = LzwCodeEntry{};
        decoder->entries[code].length = MARKED_LENGTH;
    }
    decoder->entriesWritten = clearCode + 2;
}

int32_t LzwDecodeRow(LzwDecoder* decoder, StreamReader* reader, uint8_t* row, int32_t pixelCount) {
    LzwCodeReader* codes = &decoder->codes;
    int32_t x = TakePending(decoder, row, 0, pixelCount);
    while (x < pixelCount) {
        int32_t code = ROW_FULL;
        if (codes->fresh || decoder->irregular) {
            code = LzwNextCode(codes, reader);
        } else {
            code = DecodeRegularRun(decoder, reader, row, &x, pixelCount);
            if (code == ROW_FULL) break;
        }
        if (code < 0) return code;
        if (code == codes->endCode) return LzwSkipRemainingData(codes, reader);
        if (code == codes->clearCode || codes->fresh) {
            int32_t pixel = StartAfresh(decoder, reader, code);
            if (pixel < 0) return pixel;
            if (pixel == codes->endCode) return LzwSkipRemainingData(codes, reader);
            row[x++] = static_cast<uint8_t>(pixel);
            continue;
        }
        int32_t result = ExpandThroughStack(decoder, code);
        if (result != FLT_OK) return result;
        x = TakePending(decoder, row, x, pixelCount);
    }
    return FLT_OK;
}
