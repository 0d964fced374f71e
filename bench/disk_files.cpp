/*
 * Puts counters in front of the default open, read, write and seek callbacks. The counts belong to
 * the file, not to a DiskFiles object, so a reset clears them for every instance. Each call is
 * counted before it is forwarded, so failed calls count as well.
 */
#include "bench/disk_files.h"

#include "frame/kernel_library.h"

namespace {

// Single-threaded benchmarks: plain counters are enough.
StreamCalls counted{0, 0, 0, 0};

int32_t FLT_CALL CountedOpen(const char* fileName, int32_t mode, int32_t permission, uint32_t userData) {
    counted.open += 1;
    return DefaultOpen(fileName, mode, permission, userData);
}

int32_t FLT_CALL CountedRead(int32_t handle, void* buffer, int32_t count, uint32_t userData) {
    counted.read += 1;
    return DefaultRead(handle, buffer, count, userData);
}

int32_t FLT_CALL CountedWrite(int32_t handle, const void* buffer, int32_t count, uint32_t userData) {
    counted.write += 1;
    return DefaultWrite(handle, buffer, count, userData);
}

int32_t FLT_CALL CountedSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData) {
    counted.seek += 1;
    return DefaultSeek(handle, offset, origin, userData);
}

}  // namespace

DiskFiles::DiskFiles() {
    settings_.ioOpen = CountedOpen;
    settings_.ioRead = CountedRead;
    settings_.ioWrite = CountedWrite;
    settings_.ioSeek = CountedSeek;
    // Closing goes straight to the default, since StreamCalls has no field for it.
    settings_.ioClose = DefaultClose;
    SetCopiedSettingDefaults(&settings_);
}

int32_t DiskFiles::openForHost(const std::string& path) {
    return DefaultOpen(path.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
}

void DiskFiles::closeForHost(int32_t handle) {
    if (handle != STREAM_OPEN_FAILED) DefaultClose(handle, 0);
}

StreamCalls PluginStreamCalls() { return counted; }

// The zeros are spelled out because a default StreamCalls holds -1, meaning not counted.
void ResetPluginStreamCalls() { counted = StreamCalls{0, 0, 0, 0}; }
