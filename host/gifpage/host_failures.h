// The three ways a command ends early, thrown by the commands and turned into
// the exit status by main: 2 for a usage error, 1 for everything else.
#ifndef GIFPAGE_HOST_FAILURES_H
#define GIFPAGE_HOST_FAILURES_H

#include <string>

#include "frame/host_records.h"

// The command line asks for something gifpage does not do.
struct UsageError {
    std::string message;
};

// An entry point returned a failure. The message says in a user's words
// what is wrong with which file; main adds the entry point's result.
struct PluginFailure {
    const char* entryPoint;
    int32_t result;
    std::string message;  // "t.gif is cut short in page 4"
};

// Anything else: a file that cannot be read or written, a page that is not
// there.
struct HostFailure {
    std::string message;
};

#endif
