/*
 * Measures two operations in two ways. TimePair runs them alternately in this process and reduces
 * the wall times to medians, while CountInstructions starts this same executable again under
 * valgrind, one child for each case and side, and reads the totals from the file each child
 * leaves. MeasuredOperation connects the two processes: the child calls it, and the parent's
 * command line names it as the only place to collect.
 */
#include "bench/bench_timing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

double Seconds(const std::function<void()>& operation) {
    if (!operation) return 0;
    auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Works on a copy, since it sorts, and needs at least one value. For 3, 1, 2 it gives 2; for 4, 1,
// 2, 3 it averages the middle pair to 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
        // added and the text reopened: it's becomes 'it'\''s'. Case names contain spaces and
        // parentheses, which the shell would otherwise interpret.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

int64_t ReadTotals(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
            // strtoll skips the leading space and stops after the first number, so a line with
            // several event counts yields the first.
            return std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
        }
    }
    return -1;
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
    // An absent side starts with its budget spent, so the other side alone decides when the loop
    // ends.
    if (!plugin) pluginTotal = budgetSeconds;
    if (!peer) peerTotal = budgetSeconds;
    // Continues until the slower-filling total reaches the budget: at 10 ms and 20 ms with 0.5 s,
    // about 50 rounds, by which time the peer has had 1 s. Three rounds are the minimum and 1000
    // the limit, even when the budget is not used up.
    while ((pluginTotal < budgetSeconds || peerTotal < budgetSeconds || pluginTimes.size() < 3) &&
           pluginTimes.size() < 1000) {
        // The side that goes first changes each round, so an effect of order or a gradual drift
        // falls on both.
        bool pluginFirst = pluginTimes.size() % 2 == 0;
        prepare(pluginFirst ? pluginSetup : peerSetup);
        double a = Seconds(pluginFirst ? plugin : peer);
        prepare(pluginFirst ? peerSetup : pluginSetup);
        double b = Seconds(pluginFirst ? peer : plugin);
        if (!plugin) (pluginFirst ? a : b) = 0;
        if (!peer) (pluginFirst ? b : a) = 0;
        double pluginTime = pluginFirst ? a : b, peerTime = pluginFirst ? b : a;
        pluginTimes.push_back(pluginTime);
        peerTimes.push_back(peerTime);
        pluginTotal += pluginTime;
        peerTotal += peerTime;
    }
    return PairTiming{Median(pluginTimes), Median(peerTimes), static_cast<int32_t>(pluginTimes.size())};
}

// C linkage and noinline keep a real function under exactly the name given to --toggle-collect.
extern "C" __attribute__((noinline)) void MeasuredOperation(const std::function<void()>* operation) {
    (*operation)();
    // Keeps the call above from being the function's last action, where it could become a jump
    // that leaves this function before the operation runs.
    asm volatile("" ::: "memory");
}

bool CallgrindAvailable() { return std::system("valgrind --version > /dev/null 2>&1") == 0; }

std::vector<int64_t> CountInstructions(const std::vector<std::vector<std::string>>& childArguments) {
    // Failure needs no handling of its own: a child that exits with an error or writes no totals
    // leaves -1 in its place.
    std::vector<int64_t> counts(childArguments.size(), -1);
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return counts;
    self[length] = 0;
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // The atomic counter hands each index to one worker, so the threads write separate
        // elements of counts and need no lock.
        for (size_t i = next++; i < childArguments.size(); i = next++) {
            // The process id and index keep parallel children, and other benchmark runs, out of
            // each other's files.
            std::string out = "/tmp/gifflt-bench-callgrind." + std::to_string(getpid()) + "." + std::to_string(i);
            std::string command = "valgrind --tool=callgrind --collect-atstart=no --toggle-collect=MeasuredOperation "
                                  "--callgrind-out-file=" +
                                  Quoted(out) + " " + Quoted(self);
            for (const std::string& argument : childArguments[i]) command += " " + Quoted(argument);
            command += " > /dev/null 2>&1";
            if (std::system(command.c_str()) == 0) counts[i] = ReadTotals(out);
            std::remove(out.c_str());
        }
    };
    // Half the hardware threads, so 8 give 4 workers; the floor of 1 covers a single thread and
    // the 0 returned when the number is unknown.
    unsigned workers = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
    return counts;
}
