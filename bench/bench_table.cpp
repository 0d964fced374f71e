/*
 * Holds what the benchmark programs share around their measurements: option parsing, the folder of
 * generated files and the printed table. ParseBenchOptions settles the folder, CachedFile fills it
 * on first use and reads from it later, and PrintTable derives rates and ratios from the finished
 * rows. A negative figure stands for a value that was not measured, and this convention runs from
 * the row defaults through to the printed dash.
 */
#include "bench/bench_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Figure(double value, const char* format) {
    // The unmeasured mark survives the callers' unit changes because only its sign counts: -1
    // second becomes -1000 ms and still prints as a dash.
    if (value < 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string DefaultFolder() {
    char self[4096];
    // readlink adds no terminating zero, so one byte is held back for it. The folder sits beside
    // the executable whatever the working directory is: /a/b/prog gives /a/b/bench-files. If the
    // link cannot be read, the folder is relative instead.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "bench-files";
    self[length] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/')) + "/bench-files";
}

}  // namespace

void PrintTable(const std::string& title, const std::vector<BenchRow>& rows) {
    std::printf("\n%s\n", title.c_str());
    std::printf("%-26s %8s | %9s %9s %6s | %8s %8s %6s | %9s %9s | %10s %10s %6s\n", "case", "MB", "plug ms", "giflib ms",
                "runs", "plug MB/s", "gif MB/s", "ratio", "plug KiB", "gif KiB", "plug Minsn", "gif Minsn", "ratio");
    for (const BenchRow& row : rows) {
        // Both sides did the same megabytes, so the ratio of rates is the inverse ratio of times:
        // 10 ms against 20 ms gives 2.00x. The instruction ratio puts the peer's count on top, so
        // there too a value above 1 favours the plug-in. Without both figures a ratio is -1, which
        // also avoids dividing by zero.
        double pluginRate = row.pluginSeconds > 0 ? row.megabytes / row.pluginSeconds : -1;
        double peerRate = row.peerSeconds > 0 ? row.megabytes / row.peerSeconds : -1;
        double ratio = pluginRate > 0 && peerRate > 0 ? pluginRate / peerRate : -1;
        double instructionRatio = row.pluginInstructions > 0 && row.peerInstructions > 0
                                      ? static_cast<double>(row.peerInstructions) / row.pluginInstructions
                                      : -1;
        std::printf("%-26s %8.2f | %9s %9s %6d | %8s %8s %6s | %9s %9s | %10s %10s %6s%s%s\n", row.name.c_str(),
                    row.megabytes, Figure(row.pluginSeconds * 1e3, "%.3f").c_str(),
                    Figure(row.peerSeconds * 1e3, "%.3f").c_str(), row.runs, Figure(pluginRate, "%.1f").c_str(),
                    Figure(peerRate, "%.1f").c_str(), Figure(ratio, "%.2fx").c_str(),
                    Figure(row.pluginPeakBytes / 1024.0, "%.1f").c_str(),
                    Figure(row.peerPeakBytes / 1024.0, "%.1f").c_str(),
                    Figure(row.pluginInstructions / 1e6, "%.2f").c_str(),
                    Figure(row.peerInstructions / 1e6, "%.2f").c_str(), Figure(instructionRatio, "%.2fx").c_str(),
                    row.note.empty() ? "" : "  ", row.note.c_str());
    }
    std::printf("ratio: plug-in speed over giflib's (above 1: the plug-in is faster); instruction ratio: giflib's "
                "count over the plug-in's.\n");
    std::fflush(stdout);
}

Bytes CachedFile(const std::string& folder, const std::string& name, Bytes (*make)()) {
    std::string path = folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    // An existing file is taken as it is, with no check against what make() would produce now.
    if (in) return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Bytes bytes = make();
    // An existing folder makes this fail harmlessly. Only the last path component is created, and
    // if nothing can be written the bytes are still returned, to be made again next time.
    mkdir(folder.c_str(), 0755);
    // Writing under another name and renaming afterwards means that a run interrupted while
    // writing leaves a .part file, not a short file that later runs would read as complete.
    std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::rename(temporary.c_str(), path.c_str());
    return bytes;
}

BenchOptions ParseBenchOptions(int argc, char** argv) {
    BenchOptions options;
    options.folder = DefaultFolder();
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Advances the loop's own index, so the value is not parsed as an option. A missing value
        // becomes an empty string; for the budget that reads as 0, which leaves TimePair its
        // minimum of three rounds.
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (argument == "--files") options.folder = value();
        else if (argument == "--no-callgrind") options.callgrind = false;
        else if (argument == "--budget") options.budgetSeconds = std::atof(value().c_str());
        else if (argument == "--only") options.only = value();
        else if (argument == "--measure") {
            // Takes two values, case name then side, in the order in which RunBenchmarks builds
            // its child commands.
            options.measureCase = value();
            options.measureSide = value();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--files FOLDER] [--no-callgrind] [--budget SECONDS] [--only NAME]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}
