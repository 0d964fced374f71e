#include "host/gifpage/file_streams.h"

#include <fcntl.h>

#include "frame/kernel_library.h"
#include "host/gifpage/native_files.h"

namespace {

// The mode is made of the Microsoft C runtime's open flags: the plug-in's
// STREAM_MODE_ values, and write-only, which the plug-in never asks for.
const int32_t MODE_WRITE_ONLY = 0x1;

int OpenFlags(int32_t mode) {
    int flags = (mode & STREAM_MODE_READ_WRITE) ? O_RDWR : (mode & MODE_WRITE_ONLY) ? O_WRONLY : O_RDONLY;
    // A file written anew must not end in the tail of an older, longer one.
    if (mode & STREAM_MODE_CREATE) flags |= O_CREAT | O_TRUNC;
    return flags;
}

}  // namespace

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t, uint32_t) {
    if (fileName == nullptr) return STREAM_OPEN_FAILED;
    int fd = OpenNative(fileName, OpenFlags(mode), NEW_FILE_PERMISSION);
    return fd < 0 ? STREAM_OPEN_FAILED : fd;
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
