// In-memory files installed as the calling thread's streams, for tests that
// call the plug-in's inner operations directly.
#ifndef GIFFLT_TESTS_PAGE_MOVES_STREAM_FIXTURE_H
#define GIFFLT_TESTS_PAGE_MOVES_STREAM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "frame/stream_io.h"
#include "frame/thread_settings.h"
#include "tests/support/memory_streams.h"

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallSettings(files.settings())); }

    // Puts the file and opens it for reading and writing, as the plug-in does.
    int32_t OpenFile(const std::string& name, const Bytes& bytes) {
        files.put(name, bytes);
        int32_t stream = StreamOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE);
        files.clearLog();
        return stream;
    }

    // The log as one line per call: "seek 100/0=100", "read 1024=400",
    // "write 400=400".
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        for (const StreamCall& call : files.log()) {
            switch (call.op) {
                case StreamOp::Read:
                    lines.push_back("read " + std::to_string(call.argument) + "=" + std::to_string(call.result));
                    break;
                case StreamOp::Write:
                    lines.push_back("write " + std::to_string(call.argument) + "@" + std::to_string(call.position) +
                                    "=" + std::to_string(call.result));
                    break;
                case StreamOp::Seek:
                    lines.push_back("seek " + std::to_string(call.argument) + "/" + std::to_string(call.origin) +
                                    "=" + std::to_string(call.result));
                    break;
                case StreamOp::Open:
                    lines.push_back("open " + call.name);
                    break;
                case StreamOp::Close:
                    lines.push_back("close");
                    break;
            }
        }
        return lines;
    }

    MemoryFiles files;
};

#endif
