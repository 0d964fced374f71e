/*
 * Builds new contents in a temporary file beside the target and renames it over the target at the
 * end, so that until then the target keeps its old contents. An OutputFile creates the file,
 * callers fill it by descriptor or by name, and Commit puts it in place; destruction without a
 * Commit removes it.
 */
#include "host/gifpage/output_file.h"

#include <fcntl.h>

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "host/gifpage/host_failures.h"
#include "host/gifpage/interruption.h"
#include "host/gifpage/native_files.h"

namespace {

const int CREATE_NEW_FLAGS = O_RDWR | O_CREAT | O_EXCL;

#if defined(_WIN32)
int ProcessId() { return _getpid(); }
#else
int ProcessId() { return getpid(); }
#endif

// The temporary name is taken exclusively, so that no other file, and no
// link planted under that name, is ever written through.
int CreateTemporary(const std::string& target, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + ".gifpage-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        int fd = OpenNative(*name, CREATE_NEW_FLAGS, NEW_FILE_PERMISSION);
        if (fd >= 0) return fd;
        // Only a taken name is worth another try; a missing folder would fail alike for every
        // number. errno is left for the constructor's message.
        if (errno != EEXIST) break;
    }
    return -1;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        // The count is cut to 1 MiB so that it fits the unsigned parameter, and a short write just
        // moves on by what was taken.
        unsigned piece = size > (1u << 20) ? (1u << 20) : static_cast<unsigned>(size);
        auto put = write(fd, bytes, piece);
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(std::string target, bool keepOpen) : target_(std::move(target)) {
    int fd = CreateTemporary(target_, &temporary_);
    if (fd < 0) throw HostFailure{"cannot create a file beside " + target_ + " (" + LastFailure() + ")"};
    if (keepOpen) {
        descriptor_ = fd;
    } else {
        // The empty file stays and holds the name until a writer opens it by that name.
        close(fd);
    }
    interruptionSlot_ = ListTemporaryFile(temporary_);
}

OutputFile::~OutputFile() {
    // The descriptor is closed before the removal, since Windows does not delete a file opened
    // this way while it is open. After a Commit the slot passed on is -1.
    if (descriptor_ >= 0) close(descriptor_);
    UnlistTemporaryFile(interruptionSlot_);
    if (!committed_) RemoveFile(temporary_);
}

// The caller now owns the descriptor and must close it; a second call gives -1.
int OutputFile::TakeDescriptor() {
    int fd = descriptor_;
    descriptor_ = -1;
    return fd;
}

void OutputFile::Commit() {
    // A file still open cannot be renamed on Windows.
    if (descriptor_ >= 0) close(TakeDescriptor());
    std::string error;
    if (!RenameFile(temporary_, target_, &error)) {
        // committed_ is still false here, so the destructor removes the temporary file.
        throw HostFailure{"cannot rename " + temporary_ + " to " + target_ + ": " + error};
    }
    committed_ = true;
    UnlistTemporaryFile(interruptionSlot_);
    interruptionSlot_ = -1;
}

void WriteNewFile(const std::string& target, const std::vector<uint8_t>& bytes) {
    OutputFile output(target, true);
    int fd = output.TakeDescriptor();
    if (fd < 0) throw HostFailure{"cannot write " + output.temporaryName()};
    bool written = WriteAll(fd, bytes.data(), bytes.size());
    // close stands first so that it runs even after a failed write, and its own failure counts
    // too, as a late write error can surface there.
    written = close(fd) == 0 && written;
    if (!written) throw HostFailure{"cannot write " + output.temporaryName()};
    output.Commit();
}

void CopyInto(const std::string& source, const OutputFile& output) {
    int in = OpenNative(source, O_RDONLY, 0);
    if (in < 0) throw HostFailure{"cannot open " + source + " (" + LastFailure() + ")"};
    // There is no O_CREAT: the file must already exist, as the OutputFile constructor made it.
    int out = OpenNative(output.temporaryName(), O_WRONLY | O_TRUNC, 0);
    if (out < 0) {
        close(in);
        throw HostFailure{"cannot write " + output.temporaryName()};
    }
    std::vector<uint8_t> chunk(1 << 20);
    bool copied = true;
    for (;;) {
        auto got = read(in, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got == 0) break;
        if (got < 0 || !WriteAll(out, chunk.data(), static_cast<size_t>(got))) {
            copied = false;
            break;
        }
    }
    close(in);
    copied = close(out) == 0 && copied;
    if (!copied) throw HostFailure{"cannot copy " + source + " to " + output.temporaryName()};
}

// With safe, edits have a full copy to work on. If the copying throws, copy_ is already
// constructed, so its destructor removes the partial file.
EditTarget::EditTarget(const std::string& file, bool safe) : file_(file) {
    if (!safe) return;
    copy_.emplace(file);
    CopyInto(file, *copy_);
}

void EditTarget::Commit() {
    // Without a copy there is nothing to put in place.
    if (copy_) copy_->Commit();
}
