// The fault-injection driver: runs one entry-point call again and again, each
// time failing one more of the allocations and stream calls that the clean
// run made, and checks what every run leaves behind.
#ifndef GIFFLT_TESTS_ROBUSTNESS_FAULT_DRIVER_H
#define GIFFLT_TESTS_ROBUSTNESS_FAULT_DRIVER_H

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/memory_streams.h"

enum class FaultKind { Allocation, Open, Read, Write, Seek };

// What a call gave: its result, and the bytes it produced (a description,
// the rows delivered, a comment, a file) to compare with the clean run's.
struct CallOutcome {
    int32_t result = 0;
    Bytes product;
};

struct FaultCase {
    std::string name;
    // Puts the case's files; runs the call, owning every record it needs, so
    // that all it leaves are kernel blocks and open streams (none, if sound).
    std::function<void(MemoryFiles&)> prepare;
    std::function<CallOutcome(MemoryFiles&)> call;
    // Whether a result is what a failure of this kind documents.
    std::function<bool(FaultKind, int32_t)> accepts;
    // The call returns a length (0 or more) on success rather than FLT_OK.
    bool lengthResult = false;
    // Stream calls whose failure the call does not examine by design (a
    // zero-length write that cuts the file, say): the result and what the
    // call gave are left to afterFault. May be empty.
    std::function<bool(const StreamCall& faulted, const StreamFault& fault)> unexamined;
    // Further checks after a faulted run (the file it changed, the host's
    // callbacks), with the clean run's outcome and the stream call that
    // failed (null for an allocation); may be empty.
    std::function<void(MemoryFiles&, const CallOutcome&, const CallOutcome& clean, const StreamCall* faulted)>
        afterFault;
};

// The failure points a case reached: allocations and stream calls of the
// clean run, each failed in every way that applies to it, and the runs made.
struct FaultTally {
    int32_t allocations = 0;
    int32_t streamCalls = 0;
    int32_t runs = 0;
    FaultTally& operator+=(const FaultTally& more);
    int32_t points() const { return allocations + streamCalls; }
};

FaultTally DriveFaults(const FaultCase& faultCase);

// The usual documented results: a failed allocation is FLT_ERR_NOMEM, a
// failed open FLT_ERR_OPEN, a failed or short read FLT_ERR_READ, a failed or
// short write FLT_ERR_WRITE. Seeks whose results go unexamined may end in any
// result, success too.
bool UsualFaultResult(FaultKind kind, int32_t result);

std::string FaultName(FaultKind kind);

// Reports the failure points a test reached, in the test's output.
void ReportTally(const char* entryPoint, const FaultTally& tally, int cases);

#endif
