// The encoding cases: each image's first page saved to a new file through
// fltSave, written to memory (the host's own streams; giflib's EGifOpen) or to
// a file on disk (the kernel's default file streams; EGifOpenFileName).
#ifndef GIFFLT_BENCH_ENCODE_RUNS_H
#define GIFFLT_BENCH_ENCODE_RUNS_H

#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_runner.h"

std::vector<BenchRun> MakeEncodeRuns(FileStore store, const std::string& folder, const std::string& only,
                                     const std::string& exact);

#endif
