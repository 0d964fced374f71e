// What every fuzz target checks beside "no crash", and the input layout they
// share: a fixed header of control bytes, then the file. The header picks the
// page, the target's options and an optional fault (a failing allocation or
// stream call), so that one corpus drives the error paths too.
#ifndef GIFFLT_FUZZ_CHECKS_H
#define GIFFLT_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdint>

#include "tests/support/memory_streams.h"
#include "tests/support/result_codes.h"

const size_t FUZZ_HEADER_BYTES = 8;

enum FuzzFaultKind : uint8_t {
    FAULT_NONE = 0,
    FAULT_ALLOCATION = 1,
    FAULT_OPEN = 2,
    FAULT_READ_FAILS = 3,
    FAULT_READ_SHORT = 4,
    FAULT_WRITE_FAILS = 5,
    FAULT_WRITE_SHORT = 6,
    FAULT_SEEK_FAILS = 7,
    FAULT_ANY_CALL = 8,
    FAULT_KINDS = 9,
};

struct FuzzInput {
    int32_t page = 1;       // header byte 0, signed
    uint8_t options = 0;    // header byte 1: the target's own option bits
    uint8_t faultKind = 0;  // header byte 2, modulo FAULT_KINDS
    uint8_t faultNth = 0;   // header byte 3: which call fails, from 1
    uint8_t extra[4] = {};  // header bytes 4 to 7: the target's own values
    Bytes file;

    // False when the input is too short to hold the header.
    bool parse(const uint8_t* data, size_t size);
    bool faulty() const { return faultKind != FAULT_NONE && faultNth != 0; }
};

// Aborts with the broken expectation: libFuzzer keeps the input as a crash.
[[noreturn]] void FuzzFailure(const char* what, long long value);
inline void FuzzExpect(bool holds, const char* what, long long value = 0) {
    if (!holds) FuzzFailure(what, value);
}

// The number of kernel blocks held once the thread's settings record exists:
// the count every input must return to.
int32_t SettledLiveBlocks();

// Arms the input's fault on the files (stream faults) or on the kernel
// (allocation faults); Disarm takes every fault back.
void ArmFault(const FuzzInput& input, MemoryFiles& files);
void DisarmFaults(MemoryFiles& files);

// No stream left open, no kernel block left held.
void ExpectNothingHeld(const MemoryFiles& files, int32_t liveBlocks);

// The plug-in's own walk reaches the trailer of the file: fltInfo asked for
// every page succeeds.
bool WalksToTrailer(const Bytes& file);

#endif
