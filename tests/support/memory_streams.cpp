/*
 * Serves the stream callbacks from byte vectors held by name. Each callback finds its object
 * through the user-data word, asks faultHits once whether a planned fault applies, does its work
 * and appends one log entry, also when it fails. Contents belong to the file and positions to the
 * handle, so two handles on one name see each other's writes but move separately.
 */
#include "tests/support/memory_streams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

MemoryFiles* Self(uint32_t userData) { return reinterpret_cast<MemoryFiles*>(static_cast<uintptr_t>(userData)); }

}  // namespace

MemoryFiles::MemoryFiles() {
    // The word has 32 bits, so Self gets the object back only if its address fits in them. The
    // record keeps this address, which is why the object must stay in place and outlive every use
    // of its settings.
    uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    settings_.ioOpen = Open;
    settings_.ioRead = Read;
    settings_.ioWrite = Write;
    settings_.ioSeek = Seek;
    settings_.ioClose = Close;
    settings_.openUserData = self;
    settings_.readUserData = self;
    settings_.writeUserData = self;
    settings_.seekUserData = self;
    settings_.closeUserData = self;
    SetCopiedSettingDefaults(&settings_);
}

void MemoryFiles::put(const std::string& name, const Bytes& bytes, bool readOnly) {
    // Replaces contents and read-only mark together. Handles already open keep their position and
    // meet the new bytes at their next call.
    files_[name] = File{bytes, readOnly};
}

const Bytes& MemoryFiles::get(const std::string& name) const {
    auto found = files_.find(name);
    if (found == files_.end()) throw std::runtime_error("no file " + name);
    return found->second.bytes;
}

int32_t MemoryFiles::openForHost(const std::string& name) {
    // Takes its number from the same counter as Open, so handles never collide, but leaves no log
    // entry and uses up no fault count. The handle is not writable, and the name is not looked up
    // here.
    int32_t handle = nextHandle_++;
    open_[handle] = Handle{name, 0, false};
    return handle;
}

void MemoryFiles::closeForHost(int32_t handle) { open_.erase(handle); }

void MemoryFiles::planFault(const StreamFault& fault) {
    faults_.push_back(fault);
    // Restarts the counting for plans set earlier too: with several faults planned, each nth
    // counts from the latest planFault.
    opCounts_.clear();
    operations_ = 0;
}

void MemoryFiles::clearFaults() {
    faults_.clear();
    opCounts_.clear();
    operations_ = 0;
}

int32_t MemoryFiles::count(StreamOp op) const {
    return static_cast<int32_t>(std::count_if(log_.begin(), log_.end(), [op](const StreamCall& c) { return c.op == op; }));
}

std::vector<int32_t> MemoryFiles::arguments(StreamOp op) const {
    std::vector<int32_t> found;
    for (const StreamCall& call : log_) {
        if (call.op == op) found.push_back(call.argument);
    }
    return found;
}

bool MemoryFiles::faultHits(StreamOp op, int32_t* result) {
    // Both counters advance on every call, hit or not. After Open, Read, Read the last call is
    // number 2 among reads and number 3 overall, so it meets either a Read fault with nth 2 or an
    // anyOp fault with nth 3. The first matching plan wins, and *result is written only on a hit.
    int32_t nthOfOp = ++opCounts_[op];
    int32_t nthOfAll = ++operations_;
    for (const StreamFault& fault : faults_) {
        bool hit = fault.anyOp ? fault.nth == nthOfAll : (fault.op == op && fault.nth == nthOfOp);
        if (hit) {
            *result = fault.result;
            return true;
        }
    }
    return false;
}

int32_t FLT_CALL MemoryFiles::Open(const char* name, int32_t mode, int32_t permission, uint32_t userData) {
    MemoryFiles* self = Self(userData);
    std::string fileName = name != nullptr ? name : "";
    int32_t result = STREAM_OPEN_FAILED;
    int32_t planned = 0;
    bool writable = (mode & STREAM_MODE_READ_WRITE) != 0;
    // Checked before the file table is touched, so a faulted open neither creates nor empties a
    // file.
    if (self->faultHits(StreamOp::Open, &planned)) {
        result = STREAM_OPEN_FAILED;
    } else {
        auto found = self->files_.find(fileName);
        bool creates = (mode & STREAM_MODE_CREATE) != 0;
        if (found == self->files_.end() && creates) {
            self->files_[fileName] = File{};
            found = self->files_.find(fileName);
        } else if (found != self->files_.end() && creates && self->emptyOnCreate && !found->second.readOnly) {
            found->second.bytes.clear();
        }
        if (found != self->files_.end() && !(writable && found->second.readOnly)) {
            result = self->nextHandle_++;
            self->open_[result] = Handle{fileName, 0, writable};
        }
    }
    self->log_.push_back(StreamCall{StreamOp::Open, result, mode, permission, 0, result, fileName});
    return result;
}

int32_t FLT_CALL MemoryFiles::Read(int32_t handle, void* buffer, int32_t count, uint32_t userData) {
    MemoryFiles* self = Self(userData);
    auto found = self->open_.find(handle);
    int32_t position = found != self->open_.end() ? found->second.position : -1;
    int32_t planned = 0;
    bool faulty = self->faultHits(StreamOp::Read, &planned);
    int32_t result = -1;
    if (found != self->open_.end() && count >= 0) {
        const Bytes& bytes = self->files_[found->second.name].bytes;
        // A seek may have left the position beyond the end; the difference is then negative and is
        // raised to 0, so the read returns 0. At position 8 of 10 bytes, a count of 5 moves 2, or
        // 1 if a planned result of 1 shortens it.
        int32_t available = std::max<int32_t>(0, static_cast<int32_t>(bytes.size()) - position);
        int32_t moved = std::min(count, available);
        if (faulty) moved = planned < 0 ? 0 : std::min(moved, planned);
        if (moved > 0) std::memcpy(buffer, bytes.data() + position, moved);
        found->second.position += moved;
        result = faulty && planned < 0 ? planned : moved;
    }
    self->log_.push_back(StreamCall{StreamOp::Read, handle, count, 0, position, result, {}});
    return result;
}

int32_t FLT_CALL MemoryFiles::Write(int32_t handle, const void* buffer, int32_t count, uint32_t userData) {
    MemoryFiles* self = Self(userData);
    auto found = self->open_.find(handle);
    int32_t position = found != self->open_.end() ? found->second.position : -1;
    int32_t planned = 0;
    bool faulty = self->faultHits(StreamOp::Write, &planned);
    int32_t result = -1;
    if (found != self->open_.end() && found->second.writable && count >= 0) {
        Bytes& bytes = self->files_[found->second.name].bytes;
        int32_t moved = count;
        if (faulty) moved = planned < 0 ? 0 : std::min(count, planned);
        // A zero-length write hit by a fault does not cut the file, and a cut never lengthens one.
        if (count == 0 && !faulty) {
            if (self->cutAtZeroWrite && static_cast<size_t>(position) < bytes.size()) bytes.resize(position);
        } else if (moved > 0) {
            // Fills the gap left by a seek past the end with zeros: 4 bytes, position 6 and count
            // 2 give 8 bytes, with bytes 4 and 5 zero. The resize must come before the copy, which
            // needs the room.
            if (bytes.size() < static_cast<size_t>(position) + moved) bytes.resize(position + moved, 0);
            std::memcpy(bytes.data() + position, buffer, moved);
        }
        found->second.position += moved;
        result = faulty && planned < 0 ? planned : moved;
    }
    self->log_.push_back(StreamCall{StreamOp::Write, handle, count, 0, position, result, {}});
    return result;
}

int32_t FLT_CALL MemoryFiles::Seek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData) {
    MemoryFiles* self = Self(userData);
    auto found = self->open_.find(handle);
    int32_t position = found != self->open_.end() ? found->second.position : -1;
    int32_t planned = 0;
    bool faulty = self->faultHits(StreamOp::Seek, &planned);
    int32_t result = -1;
    if (found != self->open_.end()) {
        int64_t size = static_cast<int64_t>(self->files_[found->second.name].bytes.size());
        // An origin other than start or current is measured from the end. The sum is made in 64
        // bits so that position plus offset cannot overflow before the range check; a target out
        // of range returns -1 and leaves the position alone.
        int64_t base = origin == STREAM_ORIGIN_START ? 0 : origin == STREAM_ORIGIN_CURRENT ? position : size;
        int64_t target = base + offset;
        if (faulty) {
            result = planned;
        } else if (target >= 0 && target <= 0x7FFFFFFF) {
            // Like a file, a stream may be positioned beyond its end.
            found->second.position = static_cast<int32_t>(target);
            result = found->second.position;
        }
    }
    self->log_.push_back(StreamCall{StreamOp::Seek, handle, offset, origin, position, result, {}});
    return result;
}

int32_t FLT_CALL MemoryFiles::Close(int32_t handle, uint32_t userData) {
    MemoryFiles* self = Self(userData);
    int32_t planned = 0;
    // Gives the close its number in the overall count that anyOp plans use.
    self->faultHits(StreamOp::Close, &planned);
    // Closing an unknown or already closed handle returns -1.
    int32_t result = self->open_.erase(handle) == 1 ? 1 : -1;
    self->log_.push_back(StreamCall{StreamOp::Close, handle, 0, 0, 0, result, {}});
    return result;
}
