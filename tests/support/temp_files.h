// Real files for tests that go through the kernel's default file streams: a
// directory of its own per test, removed with everything in it afterwards.
#ifndef GIFFLT_TESTS_TEMP_FILES_H
#define GIFFLT_TESTS_TEMP_FILES_H

#include <string>

#include "frame/host_records.h"
#include "tests/support/gif_builder.h"

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::string path(const std::string& name) const;

private:
    std::string directory_;
};

// Thread settings whose callbacks are the kernel's default file streams.
ThreadSettings DefaultFileSettings();

// fltDeletePage on a real file through the default file streams.
int32_t DeletePageOfFile(const std::string& path, int32_t page);

void WriteFileBytes(const std::string& path, const Bytes& bytes);
void MakeReadOnly(const std::string& path);

#endif
