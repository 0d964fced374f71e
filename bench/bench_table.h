// What one benchmark run found for each case, printed as one table: wall time
// and throughput of the plug-in and giflib, their ratio, peak memory and
// instruction counts; and, where they were counted, a second table of the
// stream calls per MB of file.
#ifndef GIFFLT_BENCH_BENCH_TABLE_H
#define GIFFLT_BENCH_BENCH_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The stream calls of one operation by kind; -1: not counted.
struct StreamCalls {
    int64_t read = -1;
    int64_t seek = -1;
    int64_t write = -1;
    int64_t open = -1;
    bool counted() const { return read >= 0; }
};

struct BenchRow {
    std::string name;
    double megabytes = 0;       // the work measured: decoded or encoded pixel bytes, or bytes moved
    double pluginSeconds = -1;  // medians; -1: did not run
    double peerSeconds = -1;
    double pluginMinSeconds = -1;
    double peerMinSeconds = -1;
    int32_t runs = 0;
    int64_t pluginPeakBytes = -1;
    int64_t peerPeakBytes = -1;
    int64_t pluginInstructions = -1;
    int64_t peerInstructions = -1;
    std::string note;
    // The size of the file read or written, which the stream calls are
    // counted against (0: none counted).
    double fileMegabytes = 0;
    StreamCalls pluginCalls;     // the plug-in's ioRead, ioSeek, ioWrite and ioOpen
    StreamCalls pluginSyscalls;  // the system calls under them, as strace counts them
    StreamCalls peerSyscalls;
};

void PrintTable(const std::string& title, const std::vector<BenchRow>& rows);
// The machine's load and where the timed runs ran, printed under a table.
void PrintMachineLine(const std::string& loadBefore, int32_t cpu);
std::string LoadAverage();

// A whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, Bytes* bytes);

// The benchmark's own files, kept between runs in a folder: made once by
// make(), then read back.
Bytes CachedFile(const std::string& folder, const std::string& name, Bytes (*make)());

// Common options of the benchmark programs.
struct BenchOptions {
    std::string folder;          // where generated files are kept
    bool callgrind = true;
    bool strace = true;          // system calls of the cases that count stream calls
    double budgetSeconds = 0.5;  // per side and case
    std::string only;            // run only cases whose name contains this
    int32_t cpu = -1;            // the processor the timed runs are pinned to (-1: none)
    // Child mode: count one operation under callgrind, or run it `repeat`
    // more times after the first (for strace, which counts the whole child).
    std::string measureCase;
    std::string measureSide;     // "plugin" or "giflib"
    int32_t repeat = 0;
};
BenchOptions ParseBenchOptions(int argc, char** argv);

#endif
