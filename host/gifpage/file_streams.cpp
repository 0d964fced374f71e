#include "host/gifpage/file_streams.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/gifpage/kernel_entries.h"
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

// Handles of a file in memory start here, far above any descriptor.
const int32_t FIRST_MEMORY_HANDLE = 0x40000000;
// The largest position a stream reports; beyond it a seek fails.
const int64_t LARGEST_POSITION = 0x7FFFFFFF;

FileInMemory* InMemory(uint32_t userData) {
    return reinterpret_cast<FileInMemory*>(static_cast<uintptr_t>(userData));
}

// The whole file, or false when it is not a regular file of at most the
// limit or cannot be read to its end.
bool ReadSmallFile(const std::string& name, std::vector<uint8_t>* bytes) {
    FileStatus status = StatFile(name);
    if (status.kind != FileKind::REGULAR || status.size > LARGEST_FILE_IN_MEMORY) return false;
    int fd = OpenNative(name, O_RDONLY, 0);
    if (fd < 0) return false;
    // Room for one byte more than the file had: a file that grew since is
    // left to its own streams.
    bytes->resize(static_cast<size_t>(status.size) + 1);
    size_t total = 0;
    bool whole = false;
    while (total < bytes->size()) {
        auto got = read(fd, bytes->data() + total, static_cast<unsigned>(bytes->size() - total));
        if (got < 0) break;
        if (got == 0) {
            whole = true;
            break;
        }
        total += static_cast<size_t>(got);
    }
    close(fd);
    bytes->resize(total);
    return whole;
}

}  // namespace

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t, uint32_t userData) {
    if (fileName == nullptr) return STREAM_OPEN_FAILED;
    if (FileInMemory* memory = InMemory(userData)) {
        int32_t handle = memory->Open(fileName, mode);
        if (handle != STREAM_OPEN_FAILED) return handle;
    }
    int fd = OpenNative(fileName, OpenFlags(mode), NEW_FILE_PERMISSION);
    return fd < 0 ? STREAM_OPEN_FAILED : fd;
}

int32_t FLT_CALL FileRead(int32_t handle, void* buffer, int32_t count, uint32_t userData) {
    FileInMemory* memory = InMemory(userData);
    if (memory != nullptr && memory->Owns(handle)) return memory->Read(handle, buffer, count);
    return Kernel().defaultRead(handle, buffer, count, userData);
}

int32_t FLT_CALL FileWrite(int32_t handle, const void* buffer, int32_t count, uint32_t userData) {
    FileInMemory* memory = InMemory(userData);
    // Held only for reading, as a descriptor open for reading refuses every
    // write, a zero-length one too.
    if (memory != nullptr && memory->Owns(handle)) return -1;
    return Kernel().defaultWrite(handle, buffer, count, userData);
}

int32_t FLT_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData) {
    FileInMemory* memory = InMemory(userData);
    if (memory != nullptr && memory->Owns(handle)) return memory->Seek(handle, offset, origin);
    return Kernel().defaultSeek(handle, offset, origin, userData);
}

int32_t FLT_CALL FileClose(int32_t handle, uint32_t userData) {
    FileInMemory* memory = InMemory(userData);
    if (memory != nullptr && memory->Owns(handle)) return memory->Close(handle);
    return Kernel().defaultClose(handle, userData);
}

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
    settings.kernelState = Kernel().queryState();
    return settings;
}

FileInMemory::FileInMemory(ThreadSettings* settings, std::string name)
    : settings_(settings), before_(*settings), name_(std::move(name)) {
    held_ = ReadSmallFile(name_, &bytes_);
    if (!held_) return;
    uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    settings_->openUserData = self;
    settings_->readUserData = self;
    settings_->writeUserData = self;
    settings_->seekUserData = self;
    settings_->closeUserData = self;
}

FileInMemory::~FileInMemory() {
    if (!held_) return;
    settings_->openUserData = before_.openUserData;
    settings_->readUserData = before_.readUserData;
    settings_->writeUserData = before_.writeUserData;
    settings_->seekUserData = before_.seekUserData;
    settings_->closeUserData = before_.closeUserData;
}

int32_t FileInMemory::Open(const char* fileName, int32_t mode) {
    bool forReading = (mode & (STREAM_MODE_READ_WRITE | MODE_WRITE_ONLY | STREAM_MODE_CREATE)) == 0;
    if (!held_ || !forReading || name_ != fileName) return STREAM_OPEN_FAILED;
    for (size_t slot = 0; slot < positions_.size(); ++slot) {
        if (positions_[slot] != CLOSED) continue;
        positions_[slot] = 0;
        return FIRST_MEMORY_HANDLE + static_cast<int32_t>(slot);
    }
    positions_.push_back(0);
    return FIRST_MEMORY_HANDLE + static_cast<int32_t>(positions_.size() - 1);
}

bool FileInMemory::Owns(int32_t handle) const {
    return handle >= FIRST_MEMORY_HANDLE && static_cast<size_t>(handle - FIRST_MEMORY_HANDLE) < positions_.size();
}

int64_t* FileInMemory::OpenPosition(int32_t handle) {
    int64_t* position = &positions_[static_cast<size_t>(handle - FIRST_MEMORY_HANDLE)];
    return *position == CLOSED ? nullptr : position;
}

int32_t FileInMemory::Read(int32_t handle, void* buffer, int32_t count) {
    int64_t* position = OpenPosition(handle);
    if (position == nullptr || count < 0) return -1;
    int64_t size = static_cast<int64_t>(bytes_.size());
    if (*position >= size) return 0;
    int64_t piece = std::min<int64_t>(count, size - *position);
    std::memcpy(buffer, bytes_.data() + *position, static_cast<size_t>(piece));
    *position += piece;
    return static_cast<int32_t>(piece);
}

// As lseek: a position before the start is refused and the position kept;
// one past the end is taken. Any origin but the current position and the
// end counts from the start.
int32_t FileInMemory::Seek(int32_t handle, int32_t offset, int32_t origin) {
    int64_t* position = OpenPosition(handle);
    if (position == nullptr) return -1;
    int64_t from = origin == STREAM_ORIGIN_CURRENT ? *position
                   : origin == STREAM_ORIGIN_END   ? static_cast<int64_t>(bytes_.size())
                                                   : 0;
    int64_t target = from + offset;
    if (target < 0) return -1;
    *position = target;
    return target > LARGEST_POSITION ? -1 : static_cast<int32_t>(target);
}

int32_t FileInMemory::Close(int32_t handle) {
    int64_t* position = OpenPosition(handle);
    if (position == nullptr) return 0;
    *position = CLOSED;
    return 1;
}
