/*
 * Runs a benchmark's cases and gathers time, memory, instruction and call counts into one table.
 * The program has two modes: started normally, it times both sides and measures their memory, then
 * starts copies of itself or the sides' own commands under callgrind and strace. A copy started
 * with --measure runs a single side of a single case and prints no table. Children refer to rows
 * by index, and the counts are written back into those rows before the table is printed. Timing
 * comes first, on one processor, and counting follows once the pinning is released.
 */
#include "bench/bench_runner.h"

#include <sched.h>

#include <cstdio>

#include "bench/bench_process.h"
#include "bench/bench_timing.h"
#include "bench/disk_files.h"
#include "bench/heap_accounting.h"
#include "host/pixkern/pixkern_control.h"

namespace {

// Calling an empty std::function throws, so a side without a setup is passed over here.
void Prepare(const std::function<void()>& setup) {
    if (setup) setup();
}

// The child's operation once to warm up, then under callgrind's marker, or
// `repeat` more times for strace.
int MeasureChild(const BenchOptions& options, const RunMaker& makeRuns) {
    for (BenchRun& run : makeRuns(options.folder, "", options.measureCase)) {
        if (run.name != options.measureCase) continue;
        // Any side other than "plugin" means the peer; SelfChild passes "giflib" for it.
        bool plugin = options.measureSide == "plugin";
        const std::function<void()>& operation = plugin ? run.plugin : run.peer;
        const std::function<void()>& setup = plugin ? run.pluginSetup : run.peerSetup;
        if (!operation) return 1;
        Prepare(setup);
        operation();
        // The warm-up is run in this mode too, so --repeat 1 executes the operation twice and
        // --repeat 2 three times. Only the difference between two such children is used.
        if (options.repeat > 0) {
            for (int32_t i = 0; i < options.repeat; ++i) {
                Prepare(setup);
                operation();
            }
            return 0;
        }
        Prepare(setup);
        // Reached only without a repeat count. The setup has already run, so it stays outside the
        // marked operation.
        MeasuredOperation(&operation);
        return 0;
    }
    return 1;
}

// Timed runs stay on one processor; the counting children, which take far
// longer, use every processor again.
class Pinning {
public:
    explicit Pinning(int32_t cpu) : cpu_(cpu) {
        if (cpu_ < 0) return;
        // The processors allowed so far are saved before they are narrowed to one, because release
        // puts exactly this set back.
        sched_getaffinity(0, sizeof all_, &all_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu_, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            std::fprintf(stderr, "cannot pin to processor %d: timing unpinned\n", cpu_);
            // With -1 in place, release does nothing and the machine line reports the runs as not
            // pinned.
            cpu_ = -1;
        }
    }
    // Child processes inherit the processor set, so this has to come after the last timed run and
    // before the counting children start. cpu_ keeps its value, so the processor can still be
    // reported afterwards.
    void release() {
        if (cpu_ >= 0) sched_setaffinity(0, sizeof all_, &all_);
    }
    int32_t cpu() const { return cpu_; }

private:
    int32_t cpu_;
    cpu_set_t all_{};
};

// One side's run as a function: a whole process is started and waited for.
std::function<void()> SideOperation(const std::function<void()>& operation,
                                    const std::vector<std::string>& command) {
    // A command takes the place of the function. When a side has neither, the result is an empty
    // function, which RunBenchmarks reads as a side that is not run.
    if (command.empty()) return operation;
    return [command]() { RunProcess(command); };
}

// A counting child of one side: this program in child mode, or the side's
// own process.
struct Child {
    // An index rather than a pointer, because the vector of rows is still growing while children
    // are collected.
    size_t row;
    bool plugin;
    std::vector<std::string> command;  // empty: this program in child mode
};

std::vector<std::string> SelfChild(const BenchOptions& options, const BenchRow& row, bool plugin, int32_t repeat) {
    std::vector<std::string> words = {SelfPath(), "--files", options.folder, "--measure", row.name,
                                      plugin ? "plugin" : "giflib"};
    // Without a repeat count the child takes the callgrind path in MeasureChild, so 0 must leave
    // the option out.
    if (repeat > 0) {
        words.push_back("--repeat");
        words.push_back(std::to_string(repeat));
    }
    return words;
}

void CountInstructionsOfChildren(const BenchOptions& options, const std::vector<Child>& children,
                                 std::vector<BenchRow>& rows) {
    std::vector<CountedCommand> commands;
    for (const Child& child : children) {
        bool self = child.command.empty();
        commands.push_back({self ? SelfChild(options, rows[child.row], child.plugin, 0) : child.command, !self});
    }
    std::fprintf(stderr, "counting instructions under callgrind (%zu runs)\n", commands.size());
    std::vector<int64_t> counts = CountInstructions(commands);
    // Results are matched by position: counts[i] belongs to commands[i], which was made from
    // children[i].
    for (size_t i = 0; i < counts.size(); ++i) {
        BenchRow& row = rows[children[i].row];
        (children[i].plugin ? row.pluginInstructions : row.peerInstructions) = counts[i];
    }
}

StreamCalls Difference(const StreamCalls& more, const StreamCalls& fewer) {
    // If either count failed, the result is an uncounted StreamCalls and not a misleading
    // difference. As an example, with 5 reads around the operation and 10 in it, two executions
    // give 25, three give 35, and the difference is the 10 of one operation.
    if (!more.counted() || !fewer.counted()) return StreamCalls{};
    return StreamCalls{more.read - fewer.read, more.seek - fewer.seek, more.write - fewer.write,
                       more.open - fewer.open};
}

// A whole process is counted as it is; one operation in this program is the
// difference between a child that runs it twice more and one that runs it
// once more, which leaves out everything the child does around it.
void CountSystemCallsOfChildren(const BenchOptions& options, const std::vector<Child>& children,
                                std::vector<BenchRow>& rows) {
    std::vector<std::vector<std::string>> commands;
    std::vector<size_t> first;  // each child's first command
    for (const Child& child : children) {
        if (rows[child.row].fileMegabytes <= 0) continue;
        // A command of its own takes one slot, this program in child mode takes two. For children
        // self, process, self the first slots are 0, 2 and 3, out of 5 commands.
        first.push_back(commands.size());
        if (!child.command.empty()) {
            commands.push_back(child.command);
        } else {
            commands.push_back(SelfChild(options, rows[child.row], child.plugin, 1));
            commands.push_back(SelfChild(options, rows[child.row], child.plugin, 2));
        }
    }
    if (commands.empty()) return;
    std::fprintf(stderr, "counting system calls under strace (%zu runs)\n", commands.size());
    std::vector<StreamCalls> counts = CountSystemCalls(commands);
    size_t next = 0;
    for (const Child& child : children) {
        // This must skip the same children as the loop above, or `next` would no longer point at
        // the right entry of `first`.
        if (rows[child.row].fileMegabytes <= 0) continue;
        size_t at = first[next++];
        StreamCalls calls = child.command.empty() ? Difference(counts[at + 1], counts[at]) : counts[at];
        (child.plugin ? rows[child.row].pluginSyscalls : rows[child.row].peerSyscalls) = calls;
    }
}

}  // namespace

int RunBenchmarks(int argc, char** argv, const std::string& title, const RunMaker& makeRuns) {
    BenchOptions options = ParseBenchOptions(argc, argv);
    // Child mode ends here, before any pinning or timing.
    if (!options.measureCase.empty()) return MeasureChild(options, makeRuns);

    std::string loadBefore = LoadAverage();
    Pinning pinning(options.cpu);
    std::vector<BenchRow> rows;
    std::vector<Child> children;
    for (BenchRun& run : makeRuns(options.folder, options.only, "")) {
        std::fprintf(stderr, "%s\n", run.name.c_str());
        BenchRow row;
        row.name = run.name;
        row.megabytes = run.megabytes;
        row.note = run.note;
        row.fileMegabytes = run.fileMegabytes;
        std::function<void()> plugin = SideOperation(run.plugin, run.pluginCommand);
        std::function<void()> peer = SideOperation(run.peer, run.peerCommand);
        if (plugin || peer) {
            PairTiming timing = TimePair(plugin, peer, options.budgetSeconds, run.pluginSetup, run.peerSetup);
            row.runs = timing.runs;
            // Figures are copied only for a side that ran; an absent side keeps the row's
            // defaults.
            if (plugin) {
                row.pluginSeconds = timing.pluginSeconds;
                row.pluginMinSeconds = timing.pluginMinSeconds;
            }
            if (peer) {
                row.peerSeconds = timing.peerSeconds;
                row.peerMinSeconds = timing.peerMinSeconds;
            }
        }
        if (!run.pluginCommand.empty()) {
            Prepare(run.pluginSetup);
            row.pluginPeakBytes = PeakResidentBytes(run.pluginCommand);
        } else if (run.plugin) {
            Prepare(run.pluginSetup);
            // Memory that is live before the run, such as what the setup holds, is subtracted.
            // With 1000000 bytes live and a peak of 1500000, the run is charged 500000. The resets
            // come after the setup so that its work is not counted.
            uint32_t liveBefore = PixkernLiveBytes();
            PixkernResetPeakBytes();
            ResetPluginStreamCalls();
            run.plugin();
            row.pluginPeakBytes = static_cast<int64_t>(PixkernPeakBytes()) - liveBefore;
            if (run.fileMegabytes > 0) row.pluginCalls = PluginStreamCalls();
        }
        // The current row is pushed at the end of the loop, so rows.size() is already its index.
        if (plugin) children.push_back({rows.size(), true, run.pluginCommand});
        if (!run.peerCommand.empty()) {
            Prepare(run.peerSetup);
            row.peerPeakBytes = PeakResidentBytes(run.peerCommand);
        } else if (run.peer) {
            Prepare(run.peerSetup);
            HeapResetPeak();
            run.peer();
            row.peerPeakBytes = static_cast<int64_t>(HeapPeakSinceReset());
        }
        if (peer) children.push_back({rows.size(), false, run.peerCommand});
        rows.push_back(row);
    }
    pinning.release();
    if (options.callgrind && CallgrindAvailable() && !children.empty()) {
        CountInstructionsOfChildren(options, children, rows);
    }
    if (options.strace && StraceAvailable()) CountSystemCallsOfChildren(options, children, rows);
    PrintTable(title, rows);
    PrintMachineLine(loadBefore, pinning.cpu());
    return 0;
}
