/*
 * Keeps a small table of temporary file names, which the handler for SIGINT and SIGTERM deletes
 * before the signal ends the process. Each name listed holds a slot until it is unlisted;
 * unlisting leaves the file itself alone.
 */
#include "host/gifpage/interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <cstdio>
#include <cwchar>

#include "host/gifpage/utf8_names.h"
#else
#include <unistd.h>
#endif

namespace {

// Names are kept in fixed buffers: the handler may only touch memory that
// no allocation moves.
#if defined(_WIN32)
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
const int SLOTS = 4;
const size_t LONGEST_NAME = 4096;

// taken reserves the slot for one writer; listed tells the handler that the name is complete, so
// it is set only after the copy.
struct TemporarySlot {
    std::atomic<bool> listed{false};
    std::atomic<bool> taken{false};
    NativeChar name[LONGEST_NAME] = {};
};

// Zero from the start, not set by a constructor: starting gifpage touches
// none of their pages.
constinit TemporarySlot slots[SLOTS];

void RemoveNative(const NativeChar* name) {
#if defined(_WIN32)
    _wremove(name);
#else
    unlink(name);
#endif
}

extern "C" void RemoveTemporariesAndEnd(int signalNumber) {
    for (TemporarySlot& slot : slots) {
        if (slot.listed.exchange(false)) RemoveNative(slot.name);
    }
    // With the default action restored, raising the signal again ends the process as that signal
    // would.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void InstallInterruptionHandlers() {
    std::signal(SIGINT, RemoveTemporariesAndEnd);
    std::signal(SIGTERM, RemoveTemporariesAndEnd);
}

int ListTemporaryFile(const std::string& name) {
#if defined(_WIN32)
    std::wstring native;
    if (!WideFromUtf8(name, &native)) return -1;
#else
    const std::string& native = name;
#endif
    if (native.size() >= LONGEST_NAME) return -1;
    for (int i = 0; i < SLOTS; ++i) {
        if (slots[i].taken.exchange(true)) continue;
        std::memcpy(slots[i].name, native.c_str(), (native.size() + 1) * sizeof(NativeChar));
        slots[i].listed.store(true);
        return i;
    }
    return -1;
}

void UnlistTemporaryFile(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    // Hidden from the handler first, and only then free for another name.
    slots[slot].listed.store(false);
    slots[slot].taken.store(false);
}
