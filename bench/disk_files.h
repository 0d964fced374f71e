// Files on disk behind the kernel stand-in's default stream callbacks, which
// make one system call for each ioRead, ioWrite and ioSeek: the streams of a
// host that hands the plug-in plain file handles. The plug-in's calls pass
// through counting callbacks on their way to the default ones.
#ifndef GIFFLT_BENCH_DISK_FILES_H
#define GIFFLT_BENCH_DISK_FILES_H

#include <string>

#include "bench/bench_host.h"
#include "bench/bench_table.h"

class DiskFiles : public HostStreams {
public:
    DiskFiles();
    DiskFiles(const DiskFiles&) = delete;
    DiskFiles& operator=(const DiskFiles&) = delete;

    ThreadSettings* settings() override { return &settings_; }
    // The host's own handle for fltInfo: the file opened for reading, not
    // counted as the plug-in's.
    int32_t openForHost(const std::string& path) override;
    void closeForHost(int32_t handle) override;

private:
    ThreadSettings settings_{};
};

// The plug-in's calls of every DiskFiles' callbacks since the last reset.
StreamCalls PluginStreamCalls();
void ResetPluginStreamCalls();

#endif
