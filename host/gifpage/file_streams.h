// The host's stream callbacks on real files, and the ThreadSettings record
// that hands them to the plug-in. A stream handle is the C runtime's file
// descriptor. The open is the host's own: a name is UTF-8 (native_files.h),
// opened on Windows with the wide API, and the create mode (0x102) empties a
// file that already exists. Reading, writing, seeking and closing are the
// kernel's default callbacks, whose zero-length write cuts the file at the
// current position: every file that the plug-in writes anew or shortens ends
// at its trailer.
//
// A command that only reads a small file may hold it in memory
// (FileInMemory): the callbacks then serve every open of that name for
// reading from the copy, without a system call, and everything else from the
// files themselves.
#ifndef GIFPAGE_FILE_STREAMS_H
#define GIFPAGE_FILE_STREAMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_records.h"

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t permission, uint32_t userData);
int32_t FLT_CALL FileRead(int32_t handle, void* buffer, int32_t count, uint32_t userData);
int32_t FLT_CALL FileWrite(int32_t handle, const void* buffer, int32_t count, uint32_t userData);
int32_t FLT_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData);
int32_t FLT_CALL FileClose(int32_t handle, uint32_t userData);

// A ThreadSettings record with the callbacks above. The host keeps one per
// thread; gifpage has one thread.
ThreadSettings FileStreamSettings();

// The largest file held in memory: above it, the plug-in's own large reads
// cost less than copying the file and touching the copy's pages.
const int64_t LARGEST_FILE_IN_MEMORY = 64 * 1024;

// A file read whole at the start, when it is a regular file of at most
// LARGEST_FILE_IN_MEMORY bytes; otherwise, or when it cannot be read whole,
// nothing is held and the file's own streams serve it, failing as they fail.
// While it lives, the settings' user-data words name it, and each open of
// its name for reading gets a handle of its own, with its own position.
// Through such a handle reads, seeks and closes give the bytes, positions and
// results that a descriptor open for reading gives, and a write fails (-1).
class FileInMemory {
public:
    FileInMemory(ThreadSettings* settings, std::string name);
    ~FileInMemory();  // the user-data words as they were
    FileInMemory(const FileInMemory&) = delete;
    FileInMemory& operator=(const FileInMemory&) = delete;

    bool held() const { return held_; }

    int32_t Open(const char* fileName, int32_t mode);  // STREAM_OPEN_FAILED when the open is not its own
    bool Owns(int32_t handle) const;
    int32_t Read(int32_t handle, void* buffer, int32_t count);
    int32_t Seek(int32_t handle, int32_t offset, int32_t origin);
    int32_t Close(int32_t handle);

private:
    // The position of each handle handed out; CLOSED once it is closed.
    static constexpr int64_t CLOSED = -1;
    int64_t* OpenPosition(int32_t handle);

    ThreadSettings* settings_;
    ThreadSettings before_;
    std::string name_;
    std::vector<uint8_t> bytes_;
    std::vector<int64_t> positions_;
    bool held_ = false;
};

#endif
