/*
 * Passes names unchanged to the POSIX calls and turns their results into plain values. No state is
 * kept here but errno: a failed open or remove leaves its reason there, so LastFailure has to be
 * called before another call changes it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/gifpage/native_files.h"

const int NEW_FILE_PERMISSION = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

FileStatus StatFile(const std::string& name) {
    FileStatus status;
    struct stat facts {};
    if (stat(name.c_str(), &facts) != 0) {
        // ENOTDIR means that a file stands where the path needs a folder, as in "a.png/b", so
        // nothing can exist there.
        if (errno == ENOENT || errno == ENOTDIR) return status;
        status.kind = FileKind::UNREACHABLE;
        status.reason = std::strerror(errno);
        return status;
    }
    status.size = facts.st_size;
    status.kind = S_ISREG(facts.st_mode)   ? FileKind::REGULAR
                  : S_ISDIR(facts.st_mode) ? FileKind::FOLDER
                                           : FileKind::OTHER;
    return status;
}

int OpenNative(const std::string& name, int flags, int permission) { return open(name.c_str(), flags, permission); }

std::string LastFailure() { return std::strerror(errno); }

bool RemoveFile(const std::string& name) { return unlink(name.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

bool SameFile(const std::string& one, const std::string& other) {
    struct stat a {};
    struct stat b {};
    // Device and inode together identify a file, and stat follows links, so a link and its target
    // count as the same.
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
