#include "host/gifpage/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "frame/kernel_library.h"
#include "host/gifpage/native_files.h"

namespace {

// The mode is made of the Microsoft C runtime's open flags.
enum : int32_t {
    MODE_WRITE_ONLY = 0x1,
    MODE_READ_WRITE = 0x2,
    MODE_CREATE = 0x100,
};

#if defined(_WIN32)
const int OWNER_READ_WRITE = _S_IREAD | _S_IWRITE;
#else
const int OWNER_READ_WRITE = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
#endif

int OpenFlags(int32_t mode) {
    int flags = (mode & MODE_READ_WRITE) ? O_RDWR : (mode & MODE_WRITE_ONLY) ? O_WRONLY : O_RDONLY;
    // A file written anew must not end in the tail of an older, longer one.
    if (mode & MODE_CREATE) flags |= O_CREAT | O_TRUNC;
    return flags;
}

}  // namespace

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t, uint32_t) {
    if (fileName == nullptr) return STREAM_OPEN_FAILED;
    int fd = OpenNative(fileName, OpenFlags(mode), OWNER_READ_WRITE);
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
