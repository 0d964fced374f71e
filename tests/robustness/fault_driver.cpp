#include "tests/robustness/fault_driver.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/result_codes.h"

namespace {

// A way for a stream call to go wrong: the operation hit, the value it returns instead, and the
// kind under which the case judges the outcome.
struct StreamFaultMode {
    FaultKind kind;
    StreamOp op;
    int32_t result;  // -1 fails; 0 and 1 are short counts of reads and writes
};

// Each row is tried on every call of its operation, so a read or write is faulted three times, an
// open or seek once. Short counts have meaning only for reads and writes.
const StreamFaultMode STREAM_FAULT_MODES[] = {
    {FaultKind::Open, StreamOp::Open, -1},   {FaultKind::Read, StreamOp::Read, -1},
    {FaultKind::Read, StreamOp::Read, 0},    {FaultKind::Read, StreamOp::Read, 1},
    {FaultKind::Write, StreamOp::Write, -1}, {FaultKind::Write, StreamOp::Write, 0},
    {FaultKind::Write, StreamOp::Write, 1},  {FaultKind::Seek, StreamOp::Seek, -1},
};

// Cases with lengthResult return a length, so 0 and above is success; for the others only FLT_OK
// is.
bool Succeeded(const FaultCase& faultCase, int32_t result) {
    return faultCase.lengthResult ? result >= 0 : result == FLT_OK;
}

// The call that the fault hit, if the run came so far.
const StreamCall* FaultedCall(const MemoryFiles& files, const StreamFault& fault) {
    // Counts from 1 and only calls of the fault's own operation, so nth 2 of Read is the second
    // read, whatever seeks lie between.
    int32_t seen = 0;
    for (const StreamCall& call : files.log()) {
        if (call.op == fault.op && ++seen == fault.nth) return &call;
    }
    return nullptr;
}

// A short count that is not below the count asked is no fault at all.
bool FaultBites(const StreamCall& call, const StreamFault& fault) {
    // With a result of 1, a read of 4 bytes is cut short, but a read of 1 byte gets all it asked
    // for. A negative result always bites.
    return fault.result < 0 || call.argument > fault.result;
}

// A faulted run: the call, then what it must leave behind. A fault that did
// not bite must leave the call as it was.
// A piece broken off mid-way may hold all the call needed of it (the rest
// was read ahead): then the call succeeds with what the clean run gave.
CallOutcome RunFaulted(const FaultCase& faultCase, const CallOutcome& clean, FaultKind kind,
                       const std::function<void(MemoryFiles&)>& arm, const StreamFault* streamFault = nullptr,
                       bool brokenOff = false) {
    MemoryFiles files;
    faultCase.prepare(files);
    int32_t liveBlocks = PixkernLiveBlocks();
    arm(files);
    CallOutcome outcome = faultCase.call(files);
    PixkernFailAllocation(0);
    files.clearFaults();

    const StreamCall* faulted = streamFault != nullptr ? FaultedCall(files, *streamFault) : nullptr;
    bool examined = faulted == nullptr || !faultCase.unexamined || !faultCase.unexamined(*faulted, *streamFault);
    EXPECT_TRUE(IsResultCode(outcome.result) || Succeeded(faultCase, outcome.result) ||
                faultCase.accepts(kind, outcome.result) || !examined)
        << outcome.result;
    if (faulted != nullptr && examined && !FaultBites(*faulted, *streamFault)) {
        EXPECT_EQ(outcome.result, clean.result) << "a harmless fault changed the result";
        EXPECT_EQ(outcome.product, clean.product) << "a harmless fault changed the outcome";
    } else if (examined && !(brokenOff && Succeeded(faultCase, outcome.result))) {
        EXPECT_TRUE(faultCase.accepts(kind, outcome.result)) << "result " << outcome.result;
    }
    EXPECT_EQ(files.openHandles(), 0) << "streams left open";
    for (const StreamCall& call : files.log()) {
        if (call.op == StreamOp::Close) {
            EXPECT_EQ(call.result, 1) << "close of a handle not open";
        }
    }
    EXPECT_EQ(PixkernLiveBlocks(), liveBlocks) << "kernel blocks leaked";
    // A seek whose result is not examined may lead the call elsewhere; every
    // other failure the call reports as success must not change what it gave.
    if (Succeeded(faultCase, outcome.result) && kind != FaultKind::Seek && examined) {
        EXPECT_EQ(outcome.result, clean.result) << "a failure reported as success";
        EXPECT_EQ(outcome.product, clean.product) << "a failure reported as success";
    }
    if (faultCase.afterFault) faultCase.afterFault(files, outcome, clean, faulted);
    return outcome;
}

}  // namespace

FaultTally& FaultTally::operator+=(const FaultTally& more) {
    allocations += more.allocations;
    streamCalls += more.streamCalls;
    runs += more.runs;
    return *this;
}

std::string FaultName(FaultKind kind) {
    switch (kind) {
        case FaultKind::Allocation:
            return "allocation";
        case FaultKind::Open:
            return "open";
        case FaultKind::Read:
            return "read";
        case FaultKind::Write:
            return "write";
        case FaultKind::Seek:
            return "seek";
    }
    return "?";
}

// The plain rule for cases without special needs: each kind of fault has one code. Seeks accept
// anything, since a call may not examine their result.
bool UsualFaultResult(FaultKind kind, int32_t result) {
    switch (kind) {
        case FaultKind::Allocation:
            return result == FLT_ERR_NOMEM;
        case FaultKind::Open:
            return result == FLT_ERR_OPEN;
        case FaultKind::Read:
            return result == FLT_ERR_READ;
        case FaultKind::Write:
            return result == FLT_ERR_WRITE;
        case FaultKind::Seek:
            return true;
    }
    return false;
}

FaultTally DriveFaults(const FaultCase& faultCase) {
    SCOPED_TRACE(faultCase.name);
    FaultTally tally;

    // The clean run: the call must succeed, and it sets how far each loop goes.
    SettleThreadSettings();
    MemoryFiles cleanFiles;
    faultCase.prepare(cleanFiles);
    int32_t liveBlocks = PixkernLiveBlocks();
    PixkernFailAllocation(0);
    CallOutcome clean = faultCase.call(cleanFiles);
    int32_t allocations = PixkernAllocationCount();
    EXPECT_TRUE(Succeeded(faultCase, clean.result)) << "the clean run fails: " << clean.result;
    EXPECT_EQ(cleanFiles.openHandles(), 0);
    EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
    if (!Succeeded(faultCase, clean.result)) return tally;

    for (int32_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " fails");
        RunFaulted(faultCase, clean, FaultKind::Allocation, [nth](MemoryFiles&) { PixkernFailAllocation(nth); });
        ++tally.runs;
    }
    tally.allocations = allocations;

    for (StreamOp op : {StreamOp::Open, StreamOp::Read, StreamOp::Write, StreamOp::Seek}) {
        tally.streamCalls += cleanFiles.count(op);
    }
    for (const StreamFaultMode& mode : STREAM_FAULT_MODES) {
        int32_t calls = cleanFiles.count(mode.op);
        for (int32_t nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(FaultName(mode.kind) + " " + std::to_string(nth) + " gives " +
                         std::to_string(mode.result));
            StreamFault fault;
            fault.op = mode.op;
            fault.nth = nth;
            fault.result = mode.result;
            RunFaulted(
                faultCase, clean, mode.kind, [fault](MemoryFiles& files) { files.planFault(fault); }, &fault);
            ++tally.runs;
        }
    }
    // Reads and writes of large pieces broken off mid-way: each delivers or
    // takes half of what it did in the clean run.
    for (StreamOp op : {StreamOp::Read, StreamOp::Write}) {
        int32_t nth = 0;
        for (const StreamCall& call : cleanFiles.log()) {
            if (call.op != op) continue;
            ++nth;
            if (call.result < 2) continue;  // half of it is one of the counts above
            SCOPED_TRACE(FaultName(op == StreamOp::Read ? FaultKind::Read : FaultKind::Write) + " " +
                         std::to_string(nth) + " breaks off after " + std::to_string(call.result / 2));
            StreamFault fault;
            fault.op = op;
            fault.nth = nth;
            fault.result = call.result / 2;
            RunFaulted(
                faultCase, clean, op == StreamOp::Read ? FaultKind::Read : FaultKind::Write,
                [fault](MemoryFiles& files) { files.planFault(fault); }, &fault, true);
            ++tally.runs;
        }
    }
    return tally;
}

// Only prints; the tests set their own expectations on the tally.
void ReportTally(const char* entryPoint, const FaultTally& tally, int cases) {
    std::printf("%s: %d failure points (%d allocations, %d stream calls) over %d cases, %d faulted runs\n",
                entryPoint, tally.points(), tally.allocations, tally.streamCalls, cases, tally.runs);
}
