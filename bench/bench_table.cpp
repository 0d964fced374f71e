/*
 * Prints the result tables and provides the benchmarks' helpers for command-line options and
 * cached files. A negative number stands for a figure that was not measured, and it passes through
 * the unit conversions still negative until Figure turns it into a dash. PrintTable writes the
 * main table and adds the table of calls when some row has a file size. CachedFile builds on
 * ReadWholeFile and makes a file only when it cannot be read from the folder.
 */
#include "bench/bench_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

#include "bench/bench_process.h"

namespace {

// Zero is printed as a real figure; only negative values become a dash. Callers may scale first,
// since -1 * 1e3 or -1 / 1024.0 is still negative.
std::string Figure(double value, const char* format) {
    if (value < 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string PerMegabyte(int64_t calls, double megabytes) {
    // 50 calls on a file of 2.5 MB give 20.0. The check on megabytes also keeps the division away
    // from zero.
    return calls >= 0 && megabytes > 0 ? Figure(calls / megabytes, "%.1f") : "-";
}

// Read, seek, write and open per MB, in four columns.
std::string CallColumns(const StreamCalls& calls, double megabytes) {
    char text[64];
    // The widths add up to 8 + 8 + 8 + 7 and three spaces, 34 in all, which is the width of the
    // group headings in PrintCallTable. Changing a column here means changing the headings there.
    std::snprintf(text, sizeof text, "%8s %8s %8s %7s", PerMegabyte(calls.read, megabytes).c_str(),
                  PerMegabyte(calls.seek, megabytes).c_str(), PerMegabyte(calls.write, megabytes).c_str(),
                  PerMegabyte(calls.open, megabytes).c_str());
    return text;
}

// KiB of file for each read, seek and write: the plug-in's own calls, or for
// a whole process its system calls.
double KibibytesPerCall(const BenchRow& row) {
    // The plug-in's own stream calls are preferred; a row without them falls back to system calls.
    // Opens are left out of the total because they move no data.
    const StreamCalls& calls = row.pluginCalls.counted() ? row.pluginCalls : row.pluginSyscalls;
    int64_t total = calls.read + calls.seek + calls.write;
    if (!calls.counted() || total <= 0) return -1;
    // A megabyte here is 1e6 bytes, while the result is in units of 1024: a file of 2 MB handled
    // in 100 calls gives 2e6 / 1024 / 100, about 19.53 KiB per call.
    return row.fileMegabytes * 1e6 / 1024 / total;
}

void PrintCallTable(const std::vector<BenchRow>& rows) {
    std::printf("\nStream calls per MB of file (the file read or written; one operation's calls)\n");
    std::printf("%-26s %8s | %-34s %8s | %-34s | %-34s\n", "", "", "plug-in stream calls per MB", "KiB per",
                "plug-in system calls per MB", "giflib system calls per MB");
    std::printf("%-26s %8s | %8s %8s %8s %7s %8s | %8s %8s %8s %7s | %8s %8s %8s %7s\n", "case", "file MB", "read",
                "seek", "write", "open", "call", "read", "seek", "write", "open", "read", "seek", "write", "open");
    for (const BenchRow& row : rows) {
        // Rows without a file size have no calls counted and would show only dashes.
        if (row.fileMegabytes <= 0) continue;
        std::printf("%-26s %8.2f | %s %8s | %s | %s\n", row.name.c_str(), row.fileMegabytes,
                    CallColumns(row.pluginCalls, row.fileMegabytes).c_str(),
                    Figure(KibibytesPerCall(row), "%.2f").c_str(),
                    CallColumns(row.pluginSyscalls, row.fileMegabytes).c_str(),
                    CallColumns(row.peerSyscalls, row.fileMegabytes).c_str());
    }
    std::printf("stream calls: the plug-in's ioRead, ioSeek, ioWrite and ioOpen, counted on their way to the "
                "kernel's default file streams (the host's own opens for fltInfo are not the plug-in's); system "
                "calls: read, lseek, write and open of one operation (the difference of two strace runs) or of "
                "the whole process; KiB per call: file KiB over the plug-in's reads, seeks and writes (whole "
                "processes: over its read, lseek and write system calls).\n");
}

}  // namespace

void PrintTable(const std::string& title, const std::vector<BenchRow>& rows) {
    std::printf("\n%s\n", title.c_str());
    std::printf("%-26s %8s | %9s %9s %9s %9s %6s | %8s %8s %6s | %9s %9s | %10s %10s %6s\n", "case", "MB",
                "plug ms", "plug min", "giflib ms", "gif min", "runs", "plug MB/s", "gif MB/s", "ratio", "plug KiB",
                "gif KiB", "plug Minsn", "gif Minsn", "ratio");
    bool callsCounted = false;
    for (const BenchRow& row : rows) {
        // A side without a positive time gets the rate -1, which then makes the ratio a dash as
        // well.
        double pluginRate = row.pluginSeconds > 0 ? row.megabytes / row.pluginSeconds : -1;
        double peerRate = row.peerSeconds > 0 ? row.megabytes / row.peerSeconds : -1;
        // For 4 MB, 0.02 s against 0.05 s gives 200 and 80 MB/s, printed as 2.50x.
        double ratio = pluginRate > 0 && peerRate > 0 ? pluginRate / peerRate : -1;
        // This division is the other way round from the speed ratio, peer over plug-in, so that a
        // value above 1 favours the plug-in in both columns.
        double instructionRatio = row.pluginInstructions > 0 && row.peerInstructions > 0
                                      ? static_cast<double>(row.peerInstructions) / row.pluginInstructions
                                      : -1;
        std::printf("%-26s %8.2f | %9s %9s %9s %9s %6d | %8s %8s %6s | %9s %9s | %10s %10s %6s%s%s\n",
                    row.name.c_str(), row.megabytes, Figure(row.pluginSeconds * 1e3, "%.3f").c_str(),
                    Figure(row.pluginMinSeconds * 1e3, "%.3f").c_str(),
                    Figure(row.peerSeconds * 1e3, "%.3f").c_str(), Figure(row.peerMinSeconds * 1e3, "%.3f").c_str(),
                    row.runs, Figure(pluginRate, "%.1f").c_str(), Figure(peerRate, "%.1f").c_str(),
                    Figure(ratio, "%.2fx").c_str(), Figure(row.pluginPeakBytes / 1024.0, "%.1f").c_str(),
                    Figure(row.peerPeakBytes / 1024.0, "%.1f").c_str(),
                    Figure(row.pluginInstructions / 1e6, "%.2f").c_str(),
                    Figure(row.peerInstructions / 1e6, "%.2f").c_str(), Figure(instructionRatio, "%.2fx").c_str(),
                    row.note.empty() ? "" : "  ", row.note.c_str());
        // One row with a file size is enough to print the second table.
        callsCounted = callsCounted || row.fileMegabytes > 0;
    }
    std::printf("ms: median and minimum of the runs; ratio: plug-in speed (median) over giflib's (above 1: the "
                "plug-in is faster); instruction ratio: giflib's count over the plug-in's.\n");
    if (callsCounted) PrintCallTable(rows);
    // Progress lines go to stderr while tables go to stdout; flushing puts the table out before
    // anything that follows.
    std::fflush(stdout);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // The three fields stay text because they are only printed. If the file cannot be read, just
    // the two separating spaces remain.
    return one + " " + five + " " + fifteen;
}

void PrintMachineLine(const std::string& loadBefore, int32_t cpu) {
    std::printf("machine: %u processors; load average (1, 5, 15 min) %s before, %s after; timed runs %s\n",
                std::thread::hardware_concurrency(), loadBefore.c_str(), LoadAverage().c_str(),
                cpu >= 0 ? ("pinned to processor " + std::to_string(cpu)).c_str() : "not pinned");
    std::fflush(stdout);
}

bool ReadWholeFile(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    // On failure the caller's bytes are left untouched. An empty file that opens is a success with
    // no bytes.
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

Bytes CachedFile(const std::string& folder, const std::string& name, Bytes (*make)()) {
    std::string path = folder + "/" + name;
    Bytes bytes;
    // A file that can be read is returned as it is, without comparing it with what `make` would
    // produce. The name therefore has to change when the contents should.
    if (ReadWholeFile(path, &bytes)) return bytes;
    bytes = make();
    // This creates only the last part of the path. If the folder exists already the call fails,
    // which does no harm.
    mkdir(folder.c_str(), 0755);
    std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The final name appears only after the writing is over, so a run stopped midway leaves a
    // .part file that the next run does not take for the cached one.
    std::rename(temporary.c_str(), path.c_str());
    return bytes;
}

BenchOptions ParseBenchOptions(int argc, char** argv) {
    BenchOptions options;
    options.folder = SelfFolder() + "/bench-files";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Taking a value also advances `i`, so the loop does not read it as an option. At the end
        // of the line the value is an empty string, which atof and atoi turn into 0.
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (argument == "--files") options.folder = value();
        else if (argument == "--no-callgrind") options.callgrind = false;
        else if (argument == "--no-strace") options.strace = false;
        else if (argument == "--budget") options.budgetSeconds = std::atof(value().c_str());
        else if (argument == "--only") options.only = value();
        else if (argument == "--cpu") options.cpu = std::atoi(value().c_str());
        else if (argument == "--repeat") options.repeat = std::atoi(value().c_str());
        else if (argument == "--measure") {
            // The case comes first and the side second, in the order SelfChild writes them. A case
            // name that is not empty is what switches RunBenchmarks to child mode.
            options.measureCase = value();
            options.measureSide = value();
        } else {
            // The text leaves out --measure and --repeat, which SelfChild passes to the counting
            // children.
            std::fprintf(stderr,
                         "usage: %s [--files FOLDER] [--no-callgrind] [--no-strace] [--budget SECONDS] "
                         "[--only NAME] [--cpu N]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}
