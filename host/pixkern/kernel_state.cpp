// Kernel start-up and state words of the kernel stand-in, with call counters
// that tests read.
#include <atomic>

#include "host/pixkern/pixkern_control.h"
#include "host/pixkern/kernel_counters.h"

namespace {
// Answers the kernel state calls with simple replies and records them for tests. KernQueryState
// returns the word last set through PixkernSetQueryState, while KernApplyState only stores its
// argument and has no effect on later queries. PixkernGetCallCounts reads the counters together
// with that stored word.
std::atomic<uint32_t> queryStateValue{0x4B524E31};
std::atomic<uint32_t> lastAppliedState{0};
}  // namespace

// The one definition behind the extern declaration; the default stream callbacks add to it as
// well.
KernelCounters kernelCounters;

extern "C" {

int32_t FLT_CALL KernStartup(void) {
    kernelCounters.startup.fetch_add(1);
    return 1;
}

uint32_t FLT_CALL KernQueryState(void) {
    kernelCounters.queryState.fetch_add(1);
    return queryStateValue.load();
}

int32_t FLT_CALL KernApplyState(uint32_t state) {
    kernelCounters.applyState.fetch_add(1);
    lastAppliedState.store(state);
    return 1;
}

void FLT_CALL PixkernSetQueryState(uint32_t state) { queryStateValue.store(state); }

void FLT_CALL PixkernGetCallCounts(PixkernCallCounts* counts) {
    // Each counter is loaded on its own, so calls running meanwhile may show in some fields and
    // not in others.
    counts->startup = kernelCounters.startup.load();
    counts->queryState = kernelCounters.queryState.load();
    counts->applyState = kernelCounters.applyState.load();
    counts->lastAppliedState = lastAppliedState.load();
    counts->defaultOpen = kernelCounters.defaultOpen.load();
    counts->defaultRead = kernelCounters.defaultRead.load();
    counts->defaultWrite = kernelCounters.defaultWrite.load();
    counts->defaultSeek = kernelCounters.defaultSeek.load();
    counts->defaultClose = kernelCounters.defaultClose.load();
}

void FLT_CALL PixkernResetCallCounts(void) {
    kernelCounters.startup.store(0);
    kernelCounters.queryState.store(0);
    kernelCounters.applyState.store(0);
    // The applied state is cleared with the counts, but queryStateValue keeps what a test has set.
    lastAppliedState.store(0);
    kernelCounters.defaultOpen.store(0);
    kernelCounters.defaultRead.store(0);
    kernelCounters.defaultWrite.store(0);
    kernelCounters.defaultSeek.store(0);
    kernelCounters.defaultClose.store(0);
}

}  // extern "C"
