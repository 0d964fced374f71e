/*
 * Carries each stream operation to the callback in the calling thread's settings record, together
 * with the user data word kept for that operation. The record is asked for again in each call, so
 * callbacks installed between two calls apply from the next one on, even to a handle opened
 * earlier.
 */
#include "frame/stream_io.h"

#include "frame/host_records.h"
#include "frame/thread_settings.h"

int32_t StreamOpen(const char* fileName, int32_t mode, int32_t permission) {
    const ThreadSettings* settings = CurrentThreadSettings();
    if (settings->ioOpen == nullptr) return STREAM_OPEN_FAILED;
    // The callback's result goes back unchanged, so the caller sees the host's own failure values
    // as well as STREAM_OPEN_FAILED.
    return settings->ioOpen(fileName, mode, permission, settings->openUserData);
}

int32_t StreamRead(int32_t handle, void* buffer, int32_t count) {
    const ThreadSettings* settings = CurrentThreadSettings();
    if (settings->ioRead == nullptr) return 0;
    return settings->ioRead(handle, buffer, count, settings->readUserData);
}

int32_t StreamWrite(int32_t handle, const void* buffer, int32_t count) {
    const ThreadSettings* settings = CurrentThreadSettings();
    if (settings->ioWrite == nullptr) return 0;
    return settings->ioWrite(handle, buffer, count, settings->writeUserData);
}

int32_t StreamSeek(int32_t handle, int32_t offset, int32_t origin) {
    const ThreadSettings* settings = CurrentThreadSettings();
    if (settings->ioSeek == nullptr) return -1;
    return settings->ioSeek(handle, offset, origin, settings->seekUserData);
}

int32_t StreamClose(int32_t handle) {
    const ThreadSettings* settings = CurrentThreadSettings();
    if (settings->ioClose == nullptr) return 0;
    return settings->ioClose(handle, settings->closeUserData);
}
