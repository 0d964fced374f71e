/*
 * Converts each name to UTF-16 before the wide call, and treats a name that does not convert as a
 * failure without touching the disk. The C runtime calls leave their reason in errno for
 * LastFailure, while the rename uses the Windows API and reports only through its error argument.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/gifpage/native_files.h"
#include "host/gifpage/utf8_names.h"

const int NEW_FILE_PERMISSION = _S_IREAD | _S_IWRITE;

FileStatus StatFile(const std::string& name) {
    FileStatus status;
    std::wstring wide;
    if (!WideFromUtf8(name, &wide)) {
        status.kind = FileKind::UNREACHABLE;
        status.reason = "the name is not valid UTF-8";
        return status;
    }
    // The C runtime's stat fails on a folder's name that ends in a
    // separator; a drive's root keeps its own.
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    // By now "C:\pics\" has become "C:\pics", while "C:\", with just three characters, is
    // unchanged.
    struct _stat64 facts {};
    if (_wstat64(wide.c_str(), &facts) != 0) {
        if (errno == ENOENT) return status;
        status.kind = FileKind::UNREACHABLE;
        status.reason = std::strerror(errno);
        return status;
    }
    status.size = facts.st_size;
    bool folder = (facts.st_mode & _S_IFDIR) != 0;
    bool regular = (facts.st_mode & _S_IFREG) != 0;
    status.kind = regular ? FileKind::REGULAR : folder ? FileKind::FOLDER : FileKind::OTHER;
    return status;
}

int OpenNative(const std::string& name, int flags, int permission) {
    std::wstring wide;
    if (!WideFromUtf8(name, &wide)) {
        // No runtime call has failed here, so errno is set by hand; LastFailure would otherwise
        // report some earlier error.
        errno = EINVAL;
        return -1;
    }
    // Without O_BINARY the runtime would write each byte 0x0A as 0x0D 0x0A and spoil image data.
    return _wopen(wide.c_str(), flags | O_BINARY, permission);
}

std::string LastFailure() { return std::strerror(errno); }

bool RemoveFile(const std::string& name) {
    std::wstring wide;
    return WideFromUtf8(name, &wide) && _wremove(wide.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!WideFromUtf8(from, &wideFrom) || !WideFromUtf8(to, &wideTo)) {
        *error = "the name is not valid UTF-8";
        return false;
    }
    // Without this flag the move fails when the target already exists.
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    *error = "error " + std::to_string(GetLastError());
    return false;
}

bool SameFile(const std::string& one, const std::string& other) {
    std::wstring a;
    std::wstring b;
    if (!WideFromUtf8(one, &a) || !WideFromUtf8(other, &b)) return false;
    std::error_code error;
    // The overload with an error code does not throw, so a file that is not there simply gives
    // false.
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error) && !error;
}
