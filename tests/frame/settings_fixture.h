// What the white-box frame tests share: a registry emptied before and after
// every test, and threads that end the way a host's threads end.
#ifndef GIFFLT_TESTS_FRAME_SETTINGS_FIXTURE_H
#define GIFFLT_TESTS_FRAME_SETTINGS_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "frame/host_records.h"
#include "frame/thread_settings.h"
#include "host/pixkern/pixkern_control.h"

// Every test starts and ends with no record, no node and no planned failure;
// whatever a test leaves in the kernel beyond its start is a leak.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ReleaseThreadSettings(RELEASE_ALL_THREADS);
        PixkernFailAllocation(0);
        PixkernResetCallCounts();
        startBlocks = PixkernLiveBlocks();
    }
    void TearDown() override {
        PixkernFailAllocation(0);
        ReleaseThreadSettings(RELEASE_ALL_THREADS);
        EXPECT_EQ(LiveRecordCount(), 0);
        EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
        EXPECT_EQ(RegistryNodeCount(), 0);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
    static PixkernCallCounts Counts() {
        PixkernCallCounts counts{};
        PixkernGetCallCounts(&counts);
        return counts;
    }
    int32_t startBlocks = 0;
};

// What the system does when a thread ends: the Windows loader calls the
// module's DllMain with thread detach, but not for a core linked into the test
// program, so the thread does it itself; on Linux the plug-in's own
// thread-exit hook does it.
inline void EndThread() {
#if defined(_WIN32)
    DllMain(nullptr, MODULE_THREAD_DETACH, nullptr);
#endif
}

// Runs body on a new thread that then ends; returns when it has ended.
inline void OnNewThread(const std::function<void()>& body) {
    std::thread thread([&body] {
        body();
        EndThread();
    });
    thread.join();
}

#endif
