// Peak heap use of code that allocates from the C runtime (giflib): the
// benchmark programs replace malloc and friends with counting forwarders to
// the C library's own allocator.
#ifndef GIFFLT_BENCH_HEAP_ACCOUNTING_H
#define GIFFLT_BENCH_HEAP_ACCOUNTING_H

#include <cstddef>

void HeapResetPeak();
// The most bytes held at once since the reset, above what was held then.
size_t HeapPeakSinceReset();

#endif
