// The platform layer on Linux: GCC atomics, gettid, thread-local caches,
// TMPDIR, and module entry by a load-time constructor with a pthread key for
// thread exit. Linux has no hot-key windows, so that class is left out.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "frame/host_records.h"
#include "platform/platform.h"

namespace {

// gettid is a system call; the id never changes for a thread, so it is kept.
// Every stream call asks for it: the initial-exec model reads it straight
// from the thread pointer instead of through __tls_get_addr (four bytes of
// the static TLS that glibc keeps spare for libraries loaded at run time).
__thread uint32_t cachedThreadId __attribute__((tls_model("initial-exec"))) = 0;

// The value cache is read on every stream call too, the same way (eight more
// bytes of that spare static TLS).
struct ValueCache {
    uint32_t generation;
    void* value;
};
__thread ValueCache valueCache __attribute__((tls_model("initial-exec"))) = {0, nullptr};

pthread_key_t threadExitKey;
bool threadExitKeyMade = false;

void OnThreadExit(void*) { DllMain(nullptr, MODULE_THREAD_DETACH, nullptr); }

__attribute__((constructor)) void OnModuleLoad() { DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void OnModuleUnload() { DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr); }

}  // namespace

int32_t PlatformAtomicIncrement(volatile int32_t* word) { return __atomic_add_fetch(word, 1, __ATOMIC_SEQ_CST); }

int32_t PlatformAtomicDecrement(volatile int32_t* word) { return __atomic_sub_fetch(word, 1, __ATOMIC_SEQ_CST); }

uint32_t PlatformCurrentThreadId() {
    if (cachedThreadId == 0) cachedThreadId = static_cast<uint32_t>(syscall(SYS_gettid));
    return cachedThreadId;
}

void* PlatformCachedValue(uint32_t generation) {
    return valueCache.generation == generation ? valueCache.value : nullptr;
}

void PlatformCacheValue(uint32_t generation, void* value) {
    valueCache.generation = generation;
    valueCache.value = value;
}

void PlatformTempPath(char* buffer, uint32_t length) {
    const char* directory = getenv("TMPDIR");
    if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
    size_t size = strlen(directory);
    // GetTempPathA ends the path with a separator and fails when it does not fit.
    bool slash = directory[size - 1] == '/';
    if (size + (slash ? 0 : 1) + 1 > length) return;
    memcpy(buffer, directory, size);
    if (!slash) buffer[size++] = '/';
    buffer[size] = '\0';
}

void PlatformModuleAttach() {
    threadExitKeyMade = pthread_key_create(&threadExitKey, OnThreadExit) == 0;
}

void PlatformModuleDetach() {
    if (threadExitKeyMade) pthread_key_delete(threadExitKey);
    threadExitKeyMade = false;
}

bool PlatformWatchThreadExit() {
    return threadExitKeyMade && pthread_setspecific(threadExitKey, reinterpret_cast<void*>(1)) == 0;
}

void PlatformRegisterHotKeyClass(ThreadSettingsLookup) {}
void PlatformUnregisterHotKeyClass() {}
void PlatformRemoveHotKeyWindow(void*) {}
