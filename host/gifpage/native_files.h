// Files by name, the name in UTF-8 on both systems. On Windows every call
// takes the wide API, so that a name reaches the file it names whatever the
// ANSI code page holds, and a name that is not valid UTF-8 reaches none.
#ifndef GIFPAGE_NATIVE_FILES_H
#define GIFPAGE_NATIVE_FILES_H

#include <cstdint>
#include <string>

enum class FileKind { MISSING, REGULAR, FOLDER, OTHER, UNREACHABLE };

struct FileStatus {
    FileKind kind = FileKind::MISSING;
    int64_t size = 0;
    std::string reason;  // why it is unreachable: "permission denied"
};

FileStatus StatFile(const std::string& name);

// The permission of every file gifpage creates: read and write for its
// owner, read for everyone else (before the umask).
extern const int NEW_FILE_PERMISSION;

// open() with the C runtime's flags (binary always on Windows); -1 on
// failure.
int OpenNative(const std::string& name, int flags, int permission);
// The C runtime's reason for the last failed call, in its words.
std::string LastFailure();

bool RemoveFile(const std::string& name);
// Replaces a file that has the new name. On failure error says why.
bool RenameFile(const std::string& from, const std::string& to, std::string* error);
// Whether both names reach one existing file.
bool SameFile(const std::string& one, const std::string& other);

#endif
