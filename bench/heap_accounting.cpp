/*
 * Replaces the C allocation functions with forwarders that keep a running total of live bytes and
 * its highest value. A reset sets the peak to the current total, so a later query gives the growth
 * since then.
 */
#include "bench/heap_accounting.h"

#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// Single-threaded benchmarks: plain counters are enough.
size_t liveBytes = 0;
size_t peakBytes = 0;
size_t liveAtReset = 0;

// The usable size is counted, not the requested one, so that the same figure can be found again on
// release.
void Gained(void* block) {
    if (block == nullptr) return;
    liveBytes += malloc_usable_size(block);
    if (liveBytes > peakBytes) peakBytes = liveBytes;
}

void Lost(void* block) {
    if (block == nullptr) return;
    size_t size = malloc_usable_size(block);
    liveBytes = liveBytes > size ? liveBytes - size : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    Gained(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    Gained(block);
    return block;
}

void* realloc(void* block, size_t size) {
    // The old size must be read before the call, which may free the block.
    Lost(block);
    void* moved = __libc_realloc(block, size);
    // A failed resize leaves the old block allocated, so it is counted again; size 0 counts
    // nothing.
    Gained(moved != nullptr ? moved : (size != 0 ? block : nullptr));
    return moved;
}

void free(void* block) {
    Lost(block);
    __libc_free(block);
}

}  // extern "C"

void HeapResetPeak() {
    liveAtReset = liveBytes;
    peakBytes = liveBytes;
}

size_t HeapPeakSinceReset() { return peakBytes - liveAtReset; }
