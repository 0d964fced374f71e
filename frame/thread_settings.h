// Per-thread settings: the plug-in's own ThreadSettings record for every
// thread that calls it, kept in the thread registry. Installing copies the
// caller's stream callbacks into the thread's record; the stream operations
// call the current thread's callbacks.
#ifndef GIFFLT_THREAD_SETTINGS_H
#define GIFFLT_THREAD_SETTINGS_H

#include "frame/host_records.h"
#include "frame/spin_lock.h"
#include "frame/thread_registry.h"

// Copies the caller's callbacks and copied settings into the calling thread's
// record, creating the record on first use. A null pointer changes nothing.
// Returns false only when a non-null record could not be installed because no
// record could be created for the thread.
bool InstallSettings(const ThreadSettings* callerSettings);

// The calling thread's record, created on first use; fallbackSettings (no
// callbacks) when none can be created.
ThreadSettings* CurrentThreadSettings();

// Creates the calling thread's record; false when it cannot be made.
bool CreateThreadSettings();
void InitSettingsDefaults(ThreadSettings* settings);
// The settings node's destroy callback; runs with settingsLock held.
void DestroySettings(void* settings);

// The module entry's thread and process detach work.
void ReleaseThreadSettings(RegistryReleaseScope scope);

// Module-wide state, for tests.
RegistryNodeHandle SettingsNode();
int32_t LiveRecordCount();
const ThreadSettings* FallbackSettings();

#endif
