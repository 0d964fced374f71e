#include "host/gifpage/file_streams.h"

#include "frame/kernel_library.h"

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t permission, uint32_t userData) {
    int32_t handle = DefaultOpen(fileName, mode, permission, userData);
    if (handle == STREAM_OPEN_FAILED || (mode & STREAM_MODE_CREATE) == 0) return handle;
    // The kernel's open keeps the bytes of a file that exists; a file written
    // anew must not end in the tail of an older, longer one. A zero-length
    // write at offset 0 empties it.
    if (DefaultWrite(handle, nullptr, 0, 0) != 0) {
        DefaultClose(handle, 0);
        return STREAM_OPEN_FAILED;
    }
    return handle;
}

ThreadSettings FileStreamSettings() {
    ThreadSettings settings{};
    settings.ioOpen = FileOpen;
    settings.ioRead = DefaultRead;
    settings.ioWrite = DefaultWrite;
    settings.ioSeek = DefaultSeek;
    settings.ioClose = DefaultClose;
    // The values a new record of the plug-in starts with, for the settings
    // that it only copies.
    SetCopiedSettingDefaults(&settings);
    settings.kernelState = KernQueryState();
    return settings;
}
