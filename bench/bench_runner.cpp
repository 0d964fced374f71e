/*
 * Runs a benchmark program in one of two modes, chosen by whether a case to measure was named. The
 * parent walks the cases and, for each, takes wall times, then one more run per side for peak
 * memory, and queues a child command for the instruction count. The children run after all the
 * timing, so their load cannot disturb it, and their counts are written back into the rows before
 * the table is printed. A child makes the one named run, performs it and prints no table.
 */
#include "bench/bench_runner.h"

#include <cstdio>

#include "bench/bench_timing.h"
#include "bench/heap_accounting.h"
#include "host/pixkern/pixkern_control.h"

namespace {

void Prepare(const std::function<void()>& setup) {
    if (setup) setup();
}

int MeasureChild(const BenchOptions& options, const RunMaker& makeRuns) {
    for (BenchRun& run : makeRuns(options.folder, "", options.measureCase)) {
        // RunMaker should already have narrowed the list to this name; a maker that returns more
        // is filtered here.
        if (run.name != options.measureCase) continue;
        bool plugin = options.measureSide == "plugin";
        const std::function<void()>& operation = plugin ? run.plugin : run.peer;
        const std::function<void()>& setup = plugin ? run.pluginSetup : run.peerSetup;
        // An empty side, or a name not found, exits with 1, which the parent shows as a missing
        // count.
        if (!operation) return 1;
        Prepare(setup);
        // An uncounted first run takes the one-time costs; the setup is then repeated so that the
        // counted run starts from the same state.
        operation();
        Prepare(setup);
        MeasuredOperation(&operation);
        return 0;
    }
    return 1;
}

}  // namespace

int RunBenchmarks(int argc, char** argv, const std::string& title, const RunMaker& makeRuns) {
    BenchOptions options = ParseBenchOptions(argc, argv);
    if (!options.measureCase.empty()) return MeasureChild(options, makeRuns);

    std::vector<BenchRow> rows;
    std::vector<std::vector<std::string>> children;
    std::vector<std::pair<size_t, bool>> childRows;  // row, plug-in side
    for (BenchRun& run : makeRuns(options.folder, options.only, "")) {
        std::fprintf(stderr, "%s\n", run.name.c_str());
        BenchRow row;
        row.name = run.name;
        row.megabytes = run.megabytes;
        row.note = run.note;
        if (run.plugin || run.peer) {
            PairTiming timing = TimePair(run.plugin, run.peer, options.budgetSeconds, run.pluginSetup, run.peerSetup);
            row.runs = timing.runs;
            // TimePair reports 0 for an absent side, so its time is copied only when the side ran;
            // otherwise -1 stays and prints as a dash.
            if (run.plugin) row.pluginSeconds = timing.pluginSeconds;
            if (run.peer) row.peerSeconds = timing.peerSeconds;
        }
        if (run.plugin) {
            Prepare(run.pluginSetup);
            // Read after the setup, so memory already live is subtracted and the figure is the
            // growth during this run alone.
            uint32_t liveBefore = PixkernLiveBytes();
            PixkernResetPeakBytes();
            run.plugin();
            row.pluginPeakBytes = static_cast<int64_t>(PixkernPeakBytes()) - liveBefore;
            children.push_back({"--files", options.folder, "--measure", run.name, "plugin"});
            // The row is appended at the end of this pass, so rows.size() is the index it will
            // have. An index also survives the vector's growth, which a pointer would not.
            childRows.push_back({rows.size(), true});
        }
        if (run.peer) {
            Prepare(run.peerSetup);
            HeapResetPeak();
            run.peer();
            row.peerPeakBytes = static_cast<int64_t>(HeapPeakSinceReset());
            children.push_back({"--files", options.folder, "--measure", run.name, "giflib"});
            childRows.push_back({rows.size(), false});
        }
        rows.push_back(row);
    }
    if (options.callgrind && CallgrindAvailable() && !children.empty()) {
        std::fprintf(stderr, "counting instructions under callgrind (%zu runs)\n", children.size());
        std::vector<int64_t> counts = CountInstructions(children);
        for (size_t i = 0; i < counts.size(); ++i) {
            BenchRow& row = rows[childRows[i].first];
            (childRows[i].second ? row.pluginInstructions : row.peerInstructions) = counts[i];
        }
    }
    PrintTable(title, rows);
    return 0;
}
