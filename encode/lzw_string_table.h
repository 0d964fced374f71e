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
