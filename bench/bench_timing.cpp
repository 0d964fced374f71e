/*
 * Times two operations against each other in this process, and counts instructions and system
 * calls by running commands under valgrind and strace. TimePair collects one time per side and
 * round, then reduces them to medians and minimums. The two counting functions share a pattern:
 * RunInParallel hands out the commands, the tool writes its result to a file named by OutputName,
 * a parser reads that file, and it is removed. A command that fails keeps the uncounted value its
 * slot started with.
 */
#include "bench/bench_timing.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/bench_process.h"

namespace {

double Seconds(const std::function<void()>& operation) {
    if (!operation) return 0;
    auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Needs at least one value, which TimePair's minimum of three rounds guarantees. The copy is
// sorted, so the caller's order stays. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// strtoll stops after the first number behind the colon, so only the first event's total is taken;
// -1 when neither line is found.
int64_t ReadTotals(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
            return std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return -1;
}

// The calls column of strace's summary (`% time  seconds  usecs/call  calls
// [errors]  syscall`), added up by kind.
StreamCalls ReadSystemCallSummary(const std::string& path) {
    StreamCalls calls;
    std::ifstream in(path);
    if (!in) return calls;
    calls = StreamCalls{0, 0, 0, 0};
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string field; words >> field;) fields.push_back(field);
        // Drops the heading and the dashed rules, whose first word is not a number. The errors
        // column may be blank, giving five fields instead of six, so the name is taken from the
        // end while the calls stay at index 3.
        if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        const std::string& name = fields.back();
        int64_t count = std::strtoll(fields[3].c_str(), nullptr, 10);
        found = found || name == "total";
        if (name == "read" || name == "readv" || name == "pread64" || name == "preadv") {
            calls.read += count;
        } else if (name == "lseek" || name == "_llseek") {
            calls.seek += count;
        } else if (name == "write" || name == "writev" || name == "pwrite64" || name == "pwritev") {
            calls.write += count;
        } else if (name == "open" || name == "openat") {
            calls.open += count;
        }
    }
    // Without the total row the summary is incomplete, and partial sums must not pass for counts.
    return found ? calls : StreamCalls{};
}

// Workers draw indexes from one atomic counter, so each job runs once and may write its own result
// slot without a lock. The joins must come before the return, since the workers use `next` and
// `job` by reference.
void RunInParallel(size_t jobs, const std::function<void(size_t)>& job) {
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t i = next++; i < jobs; i = next++) job(i);
    };
    // hardware_concurrency may return 0, and 1 / 2 is 0 too; max keeps one worker. Eight hardware
    // threads give four workers.
    unsigned workers = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
}

// The process id separates programs running at once, the index separates the jobs of one call.
std::string OutputName(const char* tool, size_t i) {
    return std::string("/tmp/gifflt-bench-") + tool + "." + std::to_string(getpid()) + "." + std::to_string(i);
}

}  // namespace

PairTiming TimePair(const std::function<void()>& plugin, const std::function<void()>& peer, double budgetSeconds,
                    const std::function<void()>& pluginSetup, const std::function<void()>& peerSetup) {
    std::vector<double> pluginTimes, peerTimes;
    double pluginTotal = 0, peerTotal = 0;
    // Warm caches and the plug-in's per-thread record; an empty function
    // stands for a side that cannot run.
    auto prepare = [](const std::function<void()>& setup) {
        if (setup) setup();
    };
    if (plugin) {
        prepare(pluginSetup);
        plugin();
    }
    if (peer) {
        prepare(peerSetup);
        peer();
    }
    // A missing side starts with its budget spent, so only the other side decides when the loop
    // ends.
    if (!plugin) pluginTotal = budgetSeconds;
    if (!peer) peerTotal = budgetSeconds;
    // Both sides run in every round, so the slower one gets extra runs: with a budget of 0.5 s,
    // 0.2 s against 0.12 s takes five rounds. The cap of 1000 rounds ends the loop for very short
    // operations.
    while ((pluginTotal < budgetSeconds || peerTotal < budgetSeconds || pluginTimes.size() < 3) &&
           pluginTimes.size() < 1000) {
        // Swapping the order each round keeps either side from always running on the caches the
        // other left behind.
        bool pluginFirst = pluginTimes.size() % 2 == 0;
        prepare(pluginFirst ? pluginSetup : peerSetup);
        double a = Seconds(pluginFirst ? plugin : peer);
        prepare(pluginFirst ? peerSetup : pluginSetup);
        double b = Seconds(pluginFirst ? peer : plugin);
        if (!plugin) (pluginFirst ? a : b) = 0;
        if (!peer) (pluginFirst ? b : a) = 0;
        // `a` and `b` are first and second by position; in odd rounds `a` is the peer's time.
        double pluginTime = pluginFirst ? a : b, peerTime = pluginFirst ? b : a;
        pluginTimes.push_back(pluginTime);
        peerTimes.push_back(peerTime);
        pluginTotal += pluginTime;
        peerTotal += peerTime;
    }
    PairTiming timing;
    timing.pluginSeconds = Median(pluginTimes);
    timing.peerSeconds = Median(peerTimes);
    timing.pluginMinSeconds = *std::min_element(pluginTimes.begin(), pluginTimes.end());
    timing.peerMinSeconds = *std::min_element(peerTimes.begin(), peerTimes.end());
    timing.runs = static_cast<int32_t>(pluginTimes.size());
    return timing;
}

// extern "C" keeps the symbol equal to the name given to --toggle-collect, and noinline keeps a
// real call for callgrind to notice.
extern "C" __attribute__((noinline)) void MeasuredOperation(const std::function<void()>* operation) {
    (*operation)();
    // With something left to do after the call, it cannot become a tail jump that leaves this
    // function early.
    asm volatile("" ::: "memory");
}

bool CallgrindAvailable() { return RunProcess({"valgrind", "--version"}); }

bool StraceAvailable() { return RunProcess({"strace", "-V"}); }

std::vector<int64_t> CountInstructions(const std::vector<CountedCommand>& commands) {
    std::vector<int64_t> counts(commands.size(), -1);
    RunInParallel(commands.size(), [&](size_t i) {
        std::string out = OutputName("callgrind", i);
        std::vector<std::string> words = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out};
        // Collection starts switched off and is toggled on entering and leaving MeasuredOperation,
        // which leaves the child's start-up and preparation out of the count.
        if (!commands[i].wholeProcess) {
            words.push_back("--collect-atstart=no");
            words.push_back("--toggle-collect=MeasuredOperation");
        }
        words.insert(words.end(), commands[i].command.begin(), commands[i].command.end());
        if (RunProcess(words)) counts[i] = ReadTotals(out);
        std::remove(out.c_str());
    });
    return counts;
}

std::vector<StreamCalls> CountSystemCalls(const std::vector<std::vector<std::string>>& commands) {
    std::vector<StreamCalls> counts(commands.size());
    RunInParallel(commands.size(), [&](size_t i) {
        std::string out = OutputName("strace", i);
        std::vector<std::string> words = {"strace", "-f", "-c", "-o", out};
        words.insert(words.end(), commands[i].begin(), commands[i].end());
        if (RunProcess(words)) counts[i] = ReadSystemCallSummary(out);
        std::remove(out.c_str());
    });
    return counts;
}
