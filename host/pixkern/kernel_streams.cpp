// Default stream callbacks of the kernel stand-in, on real files. The handle is
// the C runtime's file descriptor.
#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/pixkern/kernel_counters.h"
#include "host/pixkern/pixkern_control.h"

namespace {

// The mode is made of the Microsoft C runtime's open flags.
enum : int32_t {
    CRT_WRITE_ONLY = 0x1,
    CRT_READ_WRITE = 0x2,
    CRT_APPEND = 0x8,
    CRT_CREATE = 0x100,
    CRT_TRUNCATE = 0x200,
    CRT_EXCLUSIVE = 0x400,
};

int OpenFlags(int32_t mode) {
    int flags = (mode & CRT_READ_WRITE) ? O_RDWR : (mode & CRT_WRITE_ONLY) ? O_WRONLY : O_RDONLY;
    if (mode & CRT_APPEND) flags |= O_APPEND;
    if (mode & CRT_CREATE) flags |= O_CREAT;
    if (mode & CRT_TRUNCATE) flags |= O_TRUNC;
    if (mode & CRT_EXCLUSIVE) flags |= O_EXCL;
#if defined(_WIN32)
    // Whatever the mode says, never text mode: it would turn 0A into 0D 0A
    // and stop reading at 1A.
    flags |= O_BINARY;
#endif
    return flags;
}

// A created file is readable and writable by its owner whatever the
// permission says: read-only alone would lock out every later change.
#if defined(_WIN32)
const int OWNER_READ_WRITE = _S_IREAD | _S_IWRITE;
#else
const int OWNER_READ_WRITE = S_IRUSR | S_IWUSR;
#endif

}  // namespace

extern "C" {

int32_t FLT_CALL DefaultOpen(const char* fileName, int32_t mode, int32_t, uint32_t) {
    kernelCounters.defaultOpen.fetch_add(1);
    if (fileName == nullptr) return STREAM_OPEN_FAILED;
    int fd = open(fileName, OpenFlags(mode), OWNER_READ_WRITE);
    return fd < 0 ? STREAM_OPEN_FAILED : fd;
}

int32_t FLT_CALL DefaultRead(int32_t handle, void* buffer, int32_t count, uint32_t) {
    kernelCounters.defaultRead.fetch_add(1);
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

// A zero-length write cuts the file at the current position.
int32_t FLT_CALL DefaultWrite(int32_t handle, const void* buffer, int32_t count, uint32_t) {
    kernelCounters.defaultWrite.fetch_add(1);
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

int32_t FLT_CALL DefaultSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t) {
    kernelCounters.defaultSeek.fetch_add(1);
    int whence = origin == STREAM_ORIGIN_CURRENT ? SEEK_CUR : origin == STREAM_ORIGIN_END ? SEEK_END : SEEK_SET;
    auto position = lseek(handle, offset, whence);
    return position < 0 || position > 0x7FFFFFFF ? -1 : static_cast<int32_t>(position);
}

int32_t FLT_CALL DefaultClose(int32_t handle, uint32_t) {
    kernelCounters.defaultClose.fetch_add(1);
    return close(handle) == 0 ? 1 : 0;
}

}  // extern "C"
