#include "host/gifpage/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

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

int32_t FLT_CALL FileRead(int32_t handle, void* buffer, int32_t count, uint32_t) {
    if (count < 0) return -1;
    int32_t total = 0;
    while (total < count) {
        auto got = read(handle, static_cast<char*>(buffer) + total, static_cast<unsigned>(count - total));
        if (got < 0) return total > 0 ? total : -1;
        if (got == 0) break;
        total += static_cast<int32_t>(got);
    }
    return total;
}

int32_t FLT_CALL FileWrite(int32_t handle, const void* buffer, int32_t count, uint32_t) {
    if (count < 0) return -1;
    if (count == 0) {
        auto position = lseek(handle, 0, SEEK_CUR);
        if (position < 0) return -1;
#if defined(_WIN32)
        return _chsize(handle, static_cast<long>(position)) == 0 ? 0 : -1;
#else
        return ftruncate(handle, position) == 0 ? 0 : -1;
#endif
    }
    int32_t total = 0;
    while (total < count) {
        auto put = write(handle, static_cast<const char*>(buffer) + total, static_cast<unsigned>(count - total));
        if (put <= 0) return total > 0 ? total : -1;
        total += static_cast<int32_t>(put);
    }
    return total;
}

int32_t FLT_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t) {
    int whence = origin == STREAM_ORIGIN_CURRENT ? SEEK_CUR : origin == STREAM_ORIGIN_END ? SEEK_END : SEEK_SET;
    auto position = lseek(handle, offset, whence);
    return position < 0 || position > 0x7FFFFFFF ? -1 : static_cast<int32_t>(position);
}

int32_t FLT_CALL FileClose(int32_t handle, uint32_t) { return close(handle) == 0 ? 1 : 0; }

ThreadSettings FileStreamSettings() {
    ThreadSettings settings{};
    settings.ioOpen = FileOpen;
    settings.ioRead = FileRead;
    settings.ioWrite = FileWrite;
    settings.ioSeek = FileSeek;
    settings.ioClose = FileClose;
    // The values a new record of the plug-in starts with, for the settings
    // that it only copies.
    SetCopiedSettingDefaults(&settings);
    settings.kernelState = KernQueryState();
    return settings;
}
