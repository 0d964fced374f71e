// Whole processes for the benchmarks: this program's own path, and a command
// run to its end with its output thrown away, or with its peak resident memory
// taken.
#ifndef GIFFLT_BENCH_BENCH_PROCESS_H
#define GIFFLT_BENCH_BENCH_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

std::string SelfPath();
// The folder of this program: the build folder, where the other programs are.
std::string SelfFolder();

// True when the command (a path, or a program found on PATH) started and
// exited with status 0.
bool RunProcess(const std::vector<std::string>& command);

// The most memory the command's process held resident (the kernel's VmHWM,
// read as the process exits), or -1. The kernel's own maximum resident set of
// a child (wait4) would not do: a process started from this one counts this
// one's memory as its own until it execs.
int64_t PeakResidentBytes(const std::vector<std::string>& command);

#endif
