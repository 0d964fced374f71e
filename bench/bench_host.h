// The least a real host does around the plug-in: files behind the stream
// callbacks (in memory here, on disk in disk_files.h), a bitmap that the row
// callback copies each row into, and the records of one open file for fltInfo
// and fltLoad.
#ifndef GIFFLT_BENCH_HOST_H
#define GIFFLT_BENCH_HOST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame/host_records.h"

using Bytes = std::vector<uint8_t>;

// Where a host keeps its files: the stream callbacks it hands the plug-in, and
// the handles it opens itself for fltInfo.
class HostStreams {
public:
    virtual ~HostStreams() = default;
    virtual ThreadSettings* settings() = 0;
    virtual int32_t openForHost(const std::string& name) = 0;
    virtual void closeForHost(int32_t handle) = 0;
};

// Files by name with open handles; every callback is a bounds-checked copy.
class BenchFiles : public HostStreams {
public:
    BenchFiles();
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    ThreadSettings* settings() override { return &settings_; }
    void put(const std::string& name, const Bytes& bytes) { files_[name] = bytes; }
    const Bytes& get(const std::string& name) { return files_[name]; }
    int32_t openForHost(const std::string& name) override;
    // Bytes that the read callback has handed out since the last reset.
    int64_t bytesRead = 0;
    void closeForHost(int32_t handle) override;

    static int32_t FLT_CALL Open(const char* name, int32_t mode, int32_t permission, uint32_t userData);
    static int32_t FLT_CALL Read(int32_t handle, void* buffer, int32_t count, uint32_t userData);
    static int32_t FLT_CALL Write(int32_t handle, const void* buffer, int32_t count, uint32_t userData);
    static int32_t FLT_CALL Seek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData);
    static int32_t FLT_CALL Close(int32_t handle, uint32_t userData);

private:
    struct Handle {
        Bytes* file = nullptr;
        int32_t position = 0;
    };
    Handle* find(int32_t handle);

    ThreadSettings settings_{};
    std::map<std::string, Bytes> files_;
    std::vector<Handle> handles_;  // handle n is entry n - 1
};

// A bitmap the host owns: the plug-in's rows are copied into it.
struct HostImage {
    BitmapDescriptor descriptor{};
    Bytes pixels;
    void shape(int32_t width, int32_t height, int32_t bitsPerPixel);
};

// One open file as the host sees it: its read cache and last description.
// Pages are described and loaded in any order; the parse state is freed at
// the end.
class PluginFile {
public:
    PluginFile(HostStreams& files, std::string name);
    ~PluginFile();
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    int32_t describe(int32_t page);
    // Loads the page described last into image, shaped after the description.
    int32_t load(HostImage& image, bool loadDirect = true);
    const FileInfo& info() const { return info_; }

private:
    HostStreams& files_;
    std::string name_;
    FileOptions options_{};
    FileInfo info_{};
    ReadCache cache_{};
};

// Counts the pages of a file with fltInfo (a walk to the trailer).
int32_t PluginPageCount(HostStreams& files, const std::string& name);

// Every page in order, as a host shows an animation: describe, then load.
int32_t PluginDecodeFile(HostStreams& files, const std::string& name, int32_t pages, HostImage& image,
                         bool loadDirect);

#endif
