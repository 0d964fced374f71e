// Call counters shared by the kernel stand-in's source files.
#ifndef PIXKERN_KERNEL_COUNTERS_H
#define PIXKERN_KERNEL_COUNTERS_H

#include <atomic>
#include <cstdint>

// Tallies calls in atomics, so that the state operations and default stream callbacks can count
// from several threads without a lock, all in one shared instance.
struct KernelCounters {
    std::atomic<int32_t> startup{0};
    std::atomic<int32_t> queryState{0};
    std::atomic<int32_t> applyState{0};
    std::atomic<int32_t> defaultOpen{0};
    std::atomic<int32_t> defaultRead{0};
    std::atomic<int32_t> defaultWrite{0};
    std::atomic<int32_t> defaultSeek{0};
    std::atomic<int32_t> defaultClose{0};
};

extern KernelCounters kernelCounters;

#endif
