// The decoding cases, run from memory (the host's own streams over bytes in
// memory, giflib reading from memory) or from files on disk (the kernel's
// default file streams, giflib's DGifOpenFileName).
#ifndef GIFFLT_BENCH_DECODE_RUNS_H
#define GIFFLT_BENCH_DECODE_RUNS_H

#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_runner.h"

std::vector<BenchRun> MakeDecodeRuns(FileStore store, const std::string& folder, const std::string& only,
                                     const std::string& exact);

#endif
