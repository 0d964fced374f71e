/*
 * Starts other programs, waits for them and reports either success or peak memory. RunProcess
 * spawns a command and looks only at its exit status, while PeakResidentBytes forks and traces the
 * child to read its memory figure just before it is gone. Both send the command's output to
 * /dev/null.
 */
#include "bench/bench_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace {

// The result points into the strings of `command`, which must outlive it unchanged. The closing
// null pointer is what ends the list for exec.
std::vector<char*> Arguments(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    return arguments;
}

int64_t HighWaterMark(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this figure in kB: a line with 2048 kB yields 2048 * 1024 = 2097152
        // bytes. stoll skips the leading blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

}  // namespace

std::string SelfPath() {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    // readlink writes no terminating zero, so the string is built from the returned length.
    return std::string(self, static_cast<size_t>(length));
}

std::string SelfFolder() {
    std::string path = SelfPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool RunProcess(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    std::vector<char*> arguments = Arguments(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int started = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    // A child ended by a signal counts as failed, just like one with a nonzero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child is traced from its exec on, and stopped once more as it exits,
// while its memory is still there to be read.
int64_t PeakResidentBytes(const std::vector<std::string>& command) {
    if (command.empty()) return -1;
    std::vector<char*> arguments = Arguments(command);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // execv does no PATH search, so the first word must be a path. If it fails, the child
        // exits without a stop and the parent returns -1.
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    int64_t peak = -1;
    int status = 0;
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        int signal = WSTOPSIG(status);
        // The exit event is tested first because it arrives as a SIGTRAP too. Both expected stops
        // are resumed with signal 0; other signals are passed on, so the command reacts to them as
        // it would untraced.
        if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            peak = HighWaterMark(child);
            signal = 0;
        } else if (signal == SIGTRAP && peak < 0) {
            // The stop after exec: from here on, stop again at the exit.
            ptrace(PTRACE_SETOPTIONS, child, nullptr,
                   reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
            signal = 0;
        }
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
    }
    return peak;
}
