// The platform layer on Windows: Interlocked operations, thread ids, thread
// slots, the temporary directory and the hot-key window class of the thread
// settings. The system loader delivers the module entry reasons to DllMain
// itself.
#include <windows.h>

#include "frame/host_records.h"
#include "platform/platform.h"

namespace {

const char HOT_KEY_CLASS_NAME[] = "VexaGlobalHotKeyClass";

// Set with the class, before any of its windows can exist.
ThreadSettingsLookup settingsOfThread = nullptr;

// The value cache lives in two thread slots of the system's own (mingw's
// __thread would allocate from the C runtime), held from the first process
// attach to the last detach. A slot is zero in every thread when allocated.
DWORD cachedGenerationSlot = TLS_OUT_OF_INDEXES;
DWORD cachedValueSlot = TLS_OUT_OF_INDEXES;

void FreeValueCache() {
    if (cachedGenerationSlot != TLS_OUT_OF_INDEXES) TlsFree(cachedGenerationSlot);
    if (cachedValueSlot != TLS_OUT_OF_INDEXES) TlsFree(cachedValueSlot);
    cachedGenerationSlot = TLS_OUT_OF_INDEXES;
    cachedValueSlot = TLS_OUT_OF_INDEXES;
}

LRESULT CALLBACK HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A record being destroyed destroys its window while the registry is
    // locked; the destruction messages need no record, so they must not look
    // one up (the lookup would wait on that lock for ever).
    if (message == WM_DESTROY || message == WM_NCDESTROY) return DefWindowProcA(window, message, wParam, lParam);
    ThreadSettings* settings = settingsOfThread();
    switch (message) {
        case WM_CREATE:
            if (settings->hotKeyKey > 0 &&
                !RegisterHotKey(window, HOT_KEY_ID, static_cast<UINT>(settings->hotKeyModifiers),
                                static_cast<UINT>(settings->hotKeyKey))) {
                return -1;
            }
            return 0;
        case WM_HOTKEY:
            if (wParam == static_cast<WPARAM>(HOT_KEY_ID) && settings->hotKeyCallback != nullptr) {
                if (settings->hotKeyCallback(settings->hotKeyKey, settings->hotKeyModifiers,
                                             settings->hotKeyUserData) != 1) {
                    DestroyWindow(window);
                }
            }
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int32_t PlatformAtomicIncrement(volatile int32_t* word) {
    return InterlockedIncrement(reinterpret_cast<volatile LONG*>(word));
}

int32_t PlatformAtomicDecrement(volatile int32_t* word) {
    return InterlockedDecrement(reinterpret_cast<volatile LONG*>(word));
}

// GetCurrentThreadId reads the thread's own information block; it makes no
// system call, so nothing is gained by keeping a copy.
uint32_t PlatformCurrentThreadId() { return GetCurrentThreadId(); }

// TlsGetValue clears the thread's last error, which a host may read after a
// call to learn why its own callback failed: both keep it as it was.
void* PlatformCachedValue(uint32_t generation) {
    if (cachedValueSlot == TLS_OUT_OF_INDEXES) return nullptr;
    DWORD lastError = GetLastError();
    void* value = nullptr;
    if (reinterpret_cast<uintptr_t>(TlsGetValue(cachedGenerationSlot)) == generation) {
        value = TlsGetValue(cachedValueSlot);
    }
    SetLastError(lastError);
    return value;
}

void PlatformCacheValue(uint32_t generation, void* value) {
    if (cachedValueSlot == TLS_OUT_OF_INDEXES) return;
    DWORD lastError = GetLastError();
    TlsSetValue(cachedGenerationSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(generation)));
    TlsSetValue(cachedValueSlot, value);
    SetLastError(lastError);
}

void PlatformTempPath(char* buffer, uint32_t length) { GetTempPathA(length, buffer); }

// Without both slots nothing is cached: every look-up takes the long way.
void PlatformModuleAttach() {
    cachedGenerationSlot = TlsAlloc();
    cachedValueSlot = TlsAlloc();
    if (cachedGenerationSlot == TLS_OUT_OF_INDEXES || cachedValueSlot == TLS_OUT_OF_INDEXES) FreeValueCache();
}

void PlatformModuleDetach() { FreeValueCache(); }
// The loader delivers every thread's detach to DllMain.
bool PlatformWatchThreadExit() { return true; }

void PlatformRegisterHotKeyClass(ThreadSettingsLookup lookup) {
    settingsOfThread = lookup;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HotKeyWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = HOT_KEY_CLASS_NAME;
    RegisterClassA(&windowClass);
}

void PlatformUnregisterHotKeyClass() { UnregisterClassA(HOT_KEY_CLASS_NAME, GetModuleHandleA(nullptr)); }

void PlatformRemoveHotKeyWindow(void* window) {
    HWND handle = static_cast<HWND>(window);
    UnregisterHotKey(handle, HOT_KEY_ID);
    if (IsWindow(handle)) DestroyWindow(handle);
}
