/*
 * Reserves a temporary name beside the target, lets a writer fill that file by name, and renames
 * it over the target at the end. The constructor leaves the file closed, so a writer opens it
 * again through temporaryName() and must have closed it before Commit.
 */
#include "host/gifpage/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "host/gifpage/host_failures.h"

namespace {

#if defined(_WIN32)
const int CREATE_NEW_FLAGS = O_RDWR | O_CREAT | O_EXCL | O_BINARY;
const int NEW_FILE_PERMISSION = _S_IREAD | _S_IWRITE;
int ProcessId() { return _getpid(); }
#else
const int CREATE_NEW_FLAGS = O_RDWR | O_CREAT | O_EXCL;
// Read and write for the owner and read for everyone else (0644), less the process's umask.
const int NEW_FILE_PERMISSION = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
int ProcessId() { return getpid(); }
#endif

// The temporary name is taken exclusively, so that no other file, and no
// link planted under that name, is ever written through.
int CreateTemporary(const std::string& target, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + ".gifpage-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        int fd = open(name->c_str(), CREATE_NEW_FLAGS, NEW_FILE_PERMISSION);
        if (fd >= 0) return fd;
        // Only a name already taken is worth another number; any other error, such as a missing
        // directory, would repeat.
        if (errno != EEXIST) break;
    }
    return -1;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    int fd = CreateTemporary(target_, &temporary_);
    if (fd < 0) throw HostFailure{"cannot create a file beside " + target_};
    close(fd);
}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::Commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw HostFailure{"cannot rename " + temporary_ + " to " + target_ + ": " + error.message()};
    // Set only after the rename succeeds, so that a failed one still has its temporary file
    // removed by the destructor.
    committed_ = true;
}

void WriteNewFile(const std::string& target, const std::vector<uint8_t>& bytes) {
    OutputFile output(target);
    std::FILE* file = std::fopen(output.temporaryName().c_str(), "wb");
    if (file == nullptr) throw HostFailure{"cannot write " + output.temporaryName()};
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; its own result counts because
    // buffered bytes may fail only then.
    written = std::fclose(file) == 0 && written;
    if (!written) throw HostFailure{"cannot write " + output.temporaryName()};
    output.Commit();
}
