// One benchmark program's cases run the same way: wall times taken in turns,
// peak memory of one more run of each side, instruction counts from callgrind
// children, stream and system calls where a case counts them, and one table
// at the end.
#ifndef GIFFLT_BENCH_BENCH_RUNNER_H
#define GIFFLT_BENCH_BENCH_RUNNER_H

#include <functional>
#include <string>
#include <vector>

#include "bench/bench_table.h"

// A case ready to run. An empty plug-in or peer side is not run (the note
// says why); a setup runs untimed before each run of its side.
struct BenchRun {
    std::string name;
    double megabytes = 0;
    std::string note;
    std::function<void()> plugin;
    std::function<void()> peer;
    std::function<void()> pluginSetup;
    std::function<void()> peerSetup;
    // A side that is a whole process, given as its command line in place of a
    // function: it is timed, counted and measured as a whole (its peak memory
    // is the process's maximum resident set).
    std::vector<std::string> pluginCommand;
    std::vector<std::string> peerCommand;
    // The size of the file read or written: when set, the plug-in's stream
    // calls (through the kernel's default streams) and both sides' system
    // calls are counted for one operation.
    double fileMegabytes = 0;
};

// Makes the runs on the files of `folder` whose names contain `only` (every
// run for ""), or exactly the run named `exact` when it is not empty (a
// callgrind child's).
using RunMaker =
    std::function<std::vector<BenchRun>(const std::string& folder, const std::string& only, const std::string& exact)>;

// The whole program: the table, or in a callgrind child the one operation.
int RunBenchmarks(int argc, char** argv, const std::string& title, const RunMaker& makeRuns);

#endif
