// Wall times of the plug-in and its peer taken in turns within one run, and
// their instruction counts from callgrind, which the machine's noise does not
// touch.
#ifndef GIFFLT_BENCH_BENCH_TIMING_H
#define GIFFLT_BENCH_BENCH_TIMING_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PairTiming {
    double pluginSeconds = 0;  // medians
    double peerSeconds = 0;
    int32_t runs = 0;
};

// Runs both alternately until each has had budgetSeconds (and at least three
// runs) and returns the median of each. A setup, when given, runs untimed
// before each run of its side; an empty side is not run.
PairTiming TimePair(const std::function<void()>& plugin, const std::function<void()>& peer, double budgetSeconds,
                    const std::function<void()>& pluginSetup = nullptr,
                    const std::function<void()>& peerSetup = nullptr);

// The operation whose instructions a callgrind child counts: callgrind is told
// to collect inside this function only.
extern "C" void MeasuredOperation(const std::function<void()>* operation);

// Runs this program again under callgrind with the given arguments, in
// parallel, and returns each child's instruction count (-1 when it failed).
std::vector<int64_t> CountInstructions(const std::vector<std::vector<std::string>>& childArguments);

bool CallgrindAvailable();

#endif
