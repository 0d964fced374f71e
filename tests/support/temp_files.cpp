/*
 * Gives tests real files in a directory of their own and runs page deletion on them through the
 * default streams.
 */
#include "tests/support/temp_files.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "frame/kernel_library.h"

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
    // The counter keeps directories of one process apart, and the random number those of processes
    // running at once.
    static std::atomic<int> counter{0};
    std::random_device random;
    fs::path directory = fs::temp_directory_path() /
                         ("gifflt-test-" + std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::create_directories(directory);
    directory_ = directory.string();
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Files a test made read-only get write permission back first, since Windows refuses to delete
    // them otherwise. Errors go into the error code because a destructor must not throw. The loop
    // reaches only direct entries, not those of subdirectories.
    for (const auto& entry : fs::directory_iterator(directory_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, ignored);
    }
    fs::remove_all(directory_, ignored);
}

std::string TempDirectory::path(const std::string& name) const { return (fs::path(directory_) / name).string(); }

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); }

ThreadSettings DefaultFileSettings() {
    ThreadSettings settings{};
    settings.ioOpen = DefaultOpen;
    settings.ioRead = DefaultRead;
    settings.ioWrite = DefaultWrite;
    settings.ioSeek = DefaultSeek;
    settings.ioClose = DefaultClose;
    return settings;
}

int32_t DeletePageOfFile(const std::string& path, int32_t page) {
    // The request holds plain pointers to the settings and the path, so both must live until
    // fltDeletePage returns.
    ThreadSettings defaults = DefaultFileSettings();
    DeletePageRequest request{};
    request.fileName = path.c_str();
    request.pageNumber = page;
    request.threadSettings = &defaults;
    return fltDeletePage(&request);
}
