// What one benchmark run found for each case, printed as one table: wall time
// and throughput of the plug-in and giflib, their ratio, peak memory and
// instruction counts.
#ifndef GIFFLT_BENCH_BENCH_TABLE_H
#define GIFFLT_BENCH_BENCH_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct BenchRow {
    std::string name;
    double megabytes = 0;       // the work measured: decoded or encoded pixel bytes, or bytes moved
    double pluginSeconds = -1;  // -1: did not run
    double peerSeconds = -1;
    int32_t runs = 0;
    int64_t pluginPeakBytes = -1;
    int64_t peerPeakBytes = -1;
    int64_t pluginInstructions = -1;
    int64_t peerInstructions = -1;
    std::string note;
};

void PrintTable(const std::string& title, const std::vector<BenchRow>& rows);

// The benchmark's own files, kept between runs in a folder: made once by
// make(), then read back.
Bytes CachedFile(const std::string& folder, const std::string& name, Bytes (*make)());

// Common options of the benchmark programs.
struct BenchOptions {
    std::string folder;          // where generated files are kept
    bool callgrind = true;
    double budgetSeconds = 0.5;  // per side and case
    std::string only;            // run only cases whose name contains this
    // Child mode: count one operation under callgrind.
    std::string measureCase;
    std::string measureSide;     // "plugin" or "giflib"
};
BenchOptions ParseBenchOptions(int argc, char** argv);

#endif
