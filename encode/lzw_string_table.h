// The LZW encoder's string table: the open-addressed hash of 5003 slots, and
// a cache of the codes it holds for the strings that runs and two-colour
// rows look up, which the hash finds slowly there.
//
// The table lives in the hashKeys block alone: each slot holds its key above
// the code assigned to it, key << 12 | code, so that one load answers a
// look-up. A key has 20 bits (pixel << 12 + prefix), a code 12. The slots,
// the probe and the keys are those of a key table beside a code table, so
// the codes come out the same. An empty slot holds all ones, the key -1 in
// every byte 0xFF. No entry can hold that word: its key would be pixel 255
// after code 4095, and once code 4095 is assigned nothing more is entered.
// An entry of the key 0 (pixel 0 after code 0) is a word below 4096.
#ifndef GIFFLT_LZW_STRING_TABLE_H
#define GIFFLT_LZW_STRING_TABLE_H

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "encode/lzw_encoder.h"

constexpr uint32_t EMPTY_SLOT = 0xFFFFFFFF;
constexpr uint32_t CODE_FIELD = 0xFFF;

// The number of doublings that take hashSize to 65536 or more, taken from 8:
// spreads the pixel over the slot bits above the prefix.
constexpr uint32_t HashShift(int32_t hashSize) {
    uint32_t doublings = 0;
    for (int32_t size = hashSize; size > 0 && size < 65536; size *= 2) ++doublings;
    return 8 - doublings;
}

constexpr uint32_t HASH_SHIFT = HashShift(LZW_HASH_SIZE);
static_assert(HASH_SHIFT == 4);

inline uint32_t ShiftedKey(uint32_t pixel, uint32_t prefix) { return pixel << 24 | prefix << 12; }

inline uint32_t FirstSlot(uint32_t pixel, uint32_t prefix) { return pixel << HASH_SHIFT ^ prefix; }

// Every byte 0xFF: every slot empty.
inline void ClearSlots(uint32_t* slots) { memset(slots, 0xFF, LZW_HASH_TABLE_BYTES); }

// The probe of a key moves from its first slot by hashSize - slot each step
// (by 1 from slot 0), wrapping below slot 0 to the top.
inline uint32_t NextProbeSlot(uint32_t slot, uint32_t displacement) {
    int32_t at = static_cast<int32_t>(slot) - static_cast<int32_t>(displacement);
    if (at < 0) at += LZW_HASH_SIZE;
    return static_cast<uint32_t>(at);
}

// Whether a probe that has left the first slot ends at a slot holding word:
// at the key, at an empty slot or at one holding the key 0.
inline bool ProbeEndsAt(uint32_t word, uint32_t shiftedKey) {
    return word == EMPTY_SLOT || word <= CODE_FIELD || (word ^ shiftedKey) <= CODE_FIELD;
}

// ProbeEndsAt of four words at once: bit n of the result is set where the
// probe ends at word n. SSE2 compares signed numbers only: flipping the top
// bit of both sides makes the comparisons unsigned, word + 1 <= 0x1000
// (empty, or the key 0) and word ^ key <= 0xFFF (the key).
inline uint32_t ProbeEndsAtMask(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                                uint32_t shiftedKey) {
    const __m128i low = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(first)),
                                           _mm_cvtsi32_si128(static_cast<int32_t>(second)));
    const __m128i high = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(third)),
                                            _mm_cvtsi32_si128(static_cast<int32_t>(fourth)));
    const __m128i words = _mm_unpacklo_epi64(low, high);
    const __m128i flippedNext = _mm_add_epi32(words, _mm_set1_epi32(INT32_MIN + 1));
    const __m128i flippedMatch =
        _mm_xor_si128(words, _mm_set1_epi32(static_cast<int32_t>(shiftedKey ^ 0x80000000u)));
    const __m128i vacant =
        _mm_cmpgt_epi32(_mm_set1_epi32(INT32_MIN + static_cast<int32_t>(CODE_FIELD) + 2), flippedNext);
    const __m128i found =
        _mm_cmpgt_epi32(_mm_set1_epi32(INT32_MIN + static_cast<int32_t>(CODE_FIELD) + 1), flippedMatch);
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(vacant, found))));
}

// Follows the probe of a key from its first slot, which holds another key:
// it moves by hashSize - slot each step (by 1 from slot 0) and ends at the
// key, at an empty slot or at one holding the key 0. Returns the slot where
// it ended and puts its word in word.
inline uint32_t ProbeSlot(const uint32_t* slots, uint32_t shiftedKey, uint32_t slot, uint32_t* word) {
    int32_t at = static_cast<int32_t>(slot);
    int32_t displacement = at == 0 ? 1 : LZW_HASH_SIZE - at;
    uint32_t stored;
    do {
        at -= displacement;
        if (at < 0) at += LZW_HASH_SIZE;
        stored = slots[at];
    } while (stored != EMPTY_SLOT && stored > CODE_FIELD && (stored ^ shiftedKey) > CODE_FIELD);
    *word = stored;
    return static_cast<uint32_t>(at);
}

// The same from a slot further on the probe, by the first slot's
// displacement.
inline uint32_t ProbeSlotFrom(const uint32_t* slots, uint32_t shiftedKey, uint32_t slot, uint32_t displacement,
                              uint32_t* word) {
    uint32_t stored;
    do {
        slot = NextProbeSlot(slot, displacement);
        stored = slots[slot];
    } while (!ProbeEndsAt(stored, shiftedKey));
    *word = stored;
    return slot;
}

// The cache beside the table, in the hashCodes block: 16-bit codes of
// strings that the table holds, 0 where it does not know. For a two-colour
// page (minimum code size 2) entry 2 * code + pixel holds the string of code
// followed by pixel 0 or 1; for the others entry code holds the string of
// code followed by its own last pixel, the next step of a run.
enum : int32_t {
    PAIR_CACHE_ENTRIES = 2 * LZW_CODE_LIMIT,
    RUN_CACHE_ENTRIES = LZW_CODE_LIMIT,
};
static_assert(PAIR_CACHE_ENTRIES * 2 <= LZW_HASH_TABLE_BYTES);

// The cache entry of the key 0, pixel 0 after code 0: it leaves the table
// when a probe ends on it and a miss stores over it.
constexpr uint32_t KEY_ZERO_ENTRY = 0;

#endif
