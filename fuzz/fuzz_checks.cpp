/*
 * Splits a fuzz input into header fields and the file to test, arms at most one fault, and checks
 * that a run leaves nothing open or allocated. A target takes the block count first, arms the
 * fault just before calling the plug-in and disarms it right after, so that its own checks run
 * without faults.
 */
#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>

#include "frame/kernel_library.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"

bool FuzzInput::parse(const uint8_t* data, size_t size) {
    if (size < FUZZ_HEADER_BYTES) return false;
    // The byte is taken as signed, so 0xFF asks for page -1.
    page = static_cast<int8_t>(data[0]);
    options = data[1];
    faultKind = static_cast<uint8_t>(data[2] % FAULT_KINDS);
    faultNth = data[3];
    for (int i = 0; i < 4; ++i) extra[i] = data[4 + i];
    file.assign(data + FUZZ_HEADER_BYTES, data + size);
    return true;
}

void FuzzFailure(const char* what, long long value) {
    std::fprintf(stderr, "fuzz check failed: %s (%lld)\n", what, value);
    std::abort();
}

int32_t SettledLiveBlocks() {
    // Measured once per process, after settling, so that blocks kept for the thread's settings are
    // not reported as a leak of the first run.
    static int32_t settled = -1;
    if (settled < 0) {
        SettleThreadSettings();
        settled = PixkernLiveBlocks();
    }
    return settled;
}

void ArmFault(const FuzzInput& input, MemoryFiles& files) {
    if (!input.faulty()) return;
    StreamFault fault;
    fault.nth = input.faultNth;
    switch (input.faultKind) {
        case FAULT_ALLOCATION:
            // This fault belongs to the kernel's allocator, so no stream fault is planned.
            PixkernFailAllocation(input.faultNth);
            return;
        case FAULT_OPEN:
            fault.op = StreamOp::Open;
            break;
        case FAULT_READ_FAILS:
            fault.op = StreamOp::Read;
            break;
        case FAULT_READ_SHORT:
            fault.op = StreamOp::Read;
            // A result of 0 stands for no bytes moved; the failing kinds keep the result
            // StreamFault starts with.
            fault.result = 0;
            break;
        case FAULT_WRITE_FAILS:
            fault.op = StreamOp::Write;
            break;
        case FAULT_WRITE_SHORT:
            fault.op = StreamOp::Write;
            fault.result = 0;
            break;
        case FAULT_SEEK_FAILS:
            fault.op = StreamOp::Seek;
            break;
        default:
            fault.anyOp = true;
            break;
    }
    files.planFault(fault);
}

void DisarmFaults(MemoryFiles& files) {
    PixkernFailAllocation(0);
    files.clearFaults();
}

void ExpectNothingHeld(const MemoryFiles& files, int32_t liveBlocks) {
    FuzzExpect(files.openHandles() == 0, "streams left open", files.openHandles());
    // A close of a handle that is not open (twice, or never opened) fails.
    for (const StreamCall& call : files.log()) {
        if (call.op == StreamOp::Close) FuzzExpect(call.result == 1, "close of a handle not open", call.handle);
    }
    // Reports the difference: 5 blocks against a baseline of 3 gives 2.
    FuzzExpect(PixkernLiveBlocks() == liveBlocks, "kernel blocks leaked", PixkernLiveBlocks() - liveBlocks);
}
