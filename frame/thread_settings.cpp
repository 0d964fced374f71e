#include "frame/thread_settings.h"

#include <string.h>

#include "frame/kernel_library.h"
#include "platform/platform.h"

namespace {

// Guards settingsNode, liveRecordCount, record creation and destruction, and
// the copy that an install makes.
SpinLock settingsLock = {0};
RegistryNodeHandle settingsNode = NO_REGISTRY_NODE;
int32_t liveRecordCount = 0;

// Used when no record can be created for the calling thread; never written.
const ThreadSettings fallbackSettings = {};

ThreadSettings* OwnRecordLocked() {
    if (settingsNode == NO_REGISTRY_NODE) return nullptr;
    return static_cast<ThreadSettings*>(RegistryGetValue(settingsNode));
}

}  // namespace

void InitSettingsDefaults(ThreadSettings* settings) {
    settings->ioOpen = DefaultOpen;
    settings->ioRead = DefaultRead;
    settings->ioWrite = DefaultWrite;
    settings->ioSeek = DefaultSeek;
    settings->ioClose = DefaultClose;
    settings->openUserData = 0;
    settings->readUserData = 0;
    settings->writeUserData = 0;
    settings->seekUserData = 0;
    settings->closeUserData = 0;
    SetCopiedSettingDefaults(settings);
    settings->hostSetting1 = 0x7FFFFFFF;
    settings->hostSetting2 = 0;
    settings->hostSetting3 = 0;
    settings->hostSetting4 = -100;
    settings->hostSetting5 = 1;
    PlatformTempPath(settings->tempPath, sizeof settings->tempPath);
}

bool CreateThreadSettings() {
    HeldSpinLock held(&settingsLock);
    // A record whose thread's end goes unseen would outlive the thread and be
    // found by a later thread given the same id; after the module's last
    // detach it would also give the host's handles to the default streams.
    if (!PlatformWatchThreadExit()) return false;
    if (liveRecordCount == 0) {
        KernStartup();
        PlatformRegisterHotKeyClass(CurrentThreadSettings);
    }
    bool nodeMadeHere = false;
    if (settingsNode == NO_REGISTRY_NODE) {
        settingsNode = RegistryCreateNode(DestroySettings);
        if (settingsNode == NO_REGISTRY_NODE) return false;
        nodeMadeHere = true;
    }
    ThreadSettings* settings = static_cast<ThreadSettings*>(KernCalloc(sizeof(ThreadSettings), 1));
    if (settings == nullptr || !RegistrySetValue(settingsNode, settings)) {
        if (settings != nullptr) KernFree(settings);
        // Only a node made by this very call goes again; other threads'
        // entries in an older node stay.
        if (nodeMadeHere) {
            RegistryDestroyNode(settingsNode);
            settingsNode = NO_REGISTRY_NODE;
        }
        return false;
    }
    InitSettingsDefaults(settings);
    settings->kernelState = KernQueryState();
    ++liveRecordCount;
    return true;
}

void DestroySettings(void* value) {
    ThreadSettings* settings = static_cast<ThreadSettings*>(value);
    if (settings != nullptr) {
        if (settings->hotKeyWindow != nullptr) {
            PlatformRemoveHotKeyWindow(settings->hotKeyWindow);
            settings->hotKeyWindow = nullptr;
        }
        KernFree(settings);
    }
    --liveRecordCount;
    if (liveRecordCount == 0) {
        settingsNode = NO_REGISTRY_NODE;
        PlatformUnregisterHotKeyClass();
    }
}

// Every stream call asks for the record, so the thread keeps the one it found
// beside the registry's generation and looks it up again only when the
// generation has moved on. The record cannot go while it stays: a record is
// destroyed only by its own thread's detach or by the process detach, and
// both move the generation. The fallback record is never kept, so that a
// thread whose record could not be created tries again on its next call.
ThreadSettings* CurrentThreadSettings() {
    uint32_t generation = RegistryGeneration();
    ThreadSettings* settings = static_cast<ThreadSettings*>(PlatformCachedValue(generation));
    if (settings != nullptr) return settings;
    settings = static_cast<ThreadSettings*>(RegistryGetValue(settingsNode));
    if (settings == nullptr) {
        if (!CreateThreadSettings()) return const_cast<ThreadSettings*>(&fallbackSettings);
        settings = static_cast<ThreadSettings*>(RegistryGetValue(settingsNode));
        if (settings == nullptr) return const_cast<ThreadSettings*>(&fallbackSettings);
    }
    PlatformCacheValue(generation, settings);
    return settings;
}

bool InstallSettings(const ThreadSettings* callerSettings) {
    if (callerSettings == nullptr) return true;
    HeldSpinLock held(&settingsLock);
    ThreadSettings* own = OwnRecordLocked();
    if (own == callerSettings) return true;
    if (own == nullptr) {
        // Creating the record takes the lock itself.
        held.Release();
        if (!CreateThreadSettings()) return false;
        held.Acquire();
        own = OwnRecordLocked();
        if (own == nullptr) return false;
    }
    memcpy(reinterpret_cast<uint8_t*>(own) + SETTINGS_COPY_OFFSET,
           reinterpret_cast<const uint8_t*>(callerSettings) + SETTINGS_COPY_OFFSET, SETTINGS_COPY_BYTES);
    KernApplyState(callerSettings->kernelState);
    return true;
}

void ReleaseThreadSettings(RegistryReleaseScope scope) {
    // On Windows a thread ends holding the system loader's lock, and the
    // thread making the first record may wait for that lock while it holds
    // settingsLock (registering the window class can load a driver). A thread
    // that has nothing in the registry has nothing to release: it must not
    // wait for settingsLock, or both wait for ever.
    if (scope == RELEASE_CALLING_THREAD && !RegistryHoldsCallingThread()) return;
    HeldSpinLock held(&settingsLock);
    RegistryRelease(scope);
}

RegistryNodeHandle SettingsNode() { return settingsNode; }
int32_t LiveRecordCount() { return liveRecordCount; }
const ThreadSettings* FallbackSettings() { return &fallbackSettings; }
