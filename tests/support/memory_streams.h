// In-memory files behind the plug-in's stream callbacks, with a log of every
// call and fault injection. A MemoryFiles object fills a ThreadSettings record
// whose callbacks reach it (its address is the user-data word), so a test
// passes files().settings() in a request block.
#ifndef GIFFLT_TESTS_MEMORY_STREAMS_H
#define GIFFLT_TESTS_MEMORY_STREAMS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame/host_records.h"

using Bytes = std::vector<uint8_t>;

enum class StreamOp { Open, Read, Write, Seek, Close };

struct StreamCall {
    StreamOp op;
    int32_t handle;    // the handle (Open: the handle returned)
    int32_t argument;  // Open: mode; Read/Write: count; Seek: offset
    int32_t origin;    // Seek: origin; Open: permission
    int32_t position;  // the position before the call (Read, Write, Seek)
    int32_t result;
    std::string name;  // Open: the file name
};

// A planned failure: the nth call (counted from 1 since the plan was set) of
// op (or of any operation, with anyOp) returns result. A Read or Write whose
// result is 0 or more moves that many bytes (a short count); a negative
// result moves nothing. A failed Seek does not move.
struct StreamFault {
    StreamOp op = StreamOp::Read;
    bool anyOp = false;
    int32_t nth = 0;
    int32_t result = -1;
};

class MemoryFiles {
public:
    MemoryFiles();
    MemoryFiles(const MemoryFiles&) = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    // The ThreadSettings record whose callbacks reach this object.
    ThreadSettings* settings() { return &settings_; }

    // Files by name. A name that is not here cannot be opened (unless the mode
    // creates it); a read-only file opens only for reading.
    void put(const std::string& name, const Bytes& bytes, bool readOnly = false);
    bool has(const std::string& name) const { return files_.count(name) != 0; }
    const Bytes& get(const std::string& name) const;
    Bytes& mutableBytes(const std::string& name) { return files_.at(name).bytes; }

    // Opens a file the way a host does before fltInfo; returns its handle.
    int32_t openForHost(const std::string& name);
    void closeForHost(int32_t handle);

    // Behaviour of the callbacks.
    bool cutAtZeroWrite = true;     // a zero-length write cuts the file there
    bool emptyOnCreate = false;     // mode 0x102 empties an existing file
    void planFault(const StreamFault& fault);
    void clearFaults();

    // What happened.
    const std::vector<StreamCall>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    int32_t count(StreamOp op) const;
    std::vector<int32_t> arguments(StreamOp op) const;  // of each call of op, in order
    int32_t openHandles() const { return static_cast<int32_t>(open_.size()); }
    int32_t operations() const { return operations_; }  // all calls since the last plan

    // The callbacks themselves.
    static int32_t FLT_CALL Open(const char* name, int32_t mode, int32_t permission, uint32_t userData);
    static int32_t FLT_CALL Read(int32_t handle, void* buffer, int32_t count, uint32_t userData);
    static int32_t FLT_CALL Write(int32_t handle, const void* buffer, int32_t count, uint32_t userData);
    static int32_t FLT_CALL Seek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData);
    static int32_t FLT_CALL Close(int32_t handle, uint32_t userData);

private:
    struct File {
        Bytes bytes;
        bool readOnly = false;
    };
    struct Handle {
        std::string name;
        int32_t position = 0;
        bool writable = false;
    };

    bool faultHits(StreamOp op, int32_t* result);

    ThreadSettings settings_{};
    std::map<std::string, File> files_;
    std::map<int32_t, Handle> open_;
    int32_t nextHandle_ = 100;
    std::vector<StreamCall> log_;
    std::vector<StreamFault> faults_;
    std::map<StreamOp, int32_t> opCounts_;
    int32_t operations_ = 0;
};

#endif
