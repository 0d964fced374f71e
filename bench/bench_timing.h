// Wall times of the plug-in and its peer taken in turns within one run, their
// instruction counts from callgrind, which the machine's noise does not touch,
// and their system calls from strace.
#ifndef GIFFLT_BENCH_BENCH_TIMING_H
#define GIFFLT_BENCH_BENCH_TIMING_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_table.h"

struct PairTiming {
    double pluginSeconds = 0;  // medians
    double peerSeconds = 0;
    double pluginMinSeconds = 0;
    double peerMinSeconds = 0;
    int32_t runs = 0;
};

// Runs both alternately until each has had budgetSeconds (and at least three
// runs) and returns the median and minimum of each. A setup, when given, runs
// untimed before each run of its side; an empty side is not run.
PairTiming TimePair(const std::function<void()>& plugin, const std::function<void()>& peer, double budgetSeconds,
                    const std::function<void()>& pluginSetup = nullptr,
                    const std::function<void()>& peerSetup = nullptr);

// The operation whose instructions a callgrind child counts: callgrind is told
// to collect inside this function only.
extern "C" void MeasuredOperation(const std::function<void()>* operation);

// A command whose instructions are counted: this program in child mode, where
// only MeasuredOperation counts, or a whole process, which counts from its
// first instruction.
struct CountedCommand {
    std::vector<std::string> command;
    bool wholeProcess = false;
};

// Runs each command under callgrind, in parallel, and returns its instruction
// count (-1 when it failed).
std::vector<int64_t> CountInstructions(const std::vector<CountedCommand>& commands);

// Runs each command under strace, in parallel, and returns the read, seek,
// write and open system calls of the whole process with its children (not
// counted when it failed).
std::vector<StreamCalls> CountSystemCalls(const std::vector<std::vector<std::string>>& commands);

bool CallgrindAvailable();
bool StraceAvailable();

#endif
