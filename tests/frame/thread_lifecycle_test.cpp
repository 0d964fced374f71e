// Records across real threads and the module entry: each thread reaches its
// own callbacks, an ended thread leaves nothing, process detach releases all.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "frame/entry_points.h"
#include "frame/stream_io.h"
#include "tests/frame/settings_fixture.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_files.h"

namespace {

// Threads that each take a record and then wait until they are let go, in
// the order they were started.
class WaitingThreads {
public:
    // Returns only when every thread has its record, so a test may count records straight away.
    // letGo_ gets its full size before the first thread starts and never grows.
    explicit WaitingThreads(int count) : letGo_(count, false) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, i] {
                CurrentThreadSettings();
                std::unique_lock<std::mutex> lock(mutex_);
                ++ready_;
                // Workers and constructor wait on the same condition variable, so all are woken: a
                // single wake-up could go to another worker and leave the constructor asleep.
                changed_.notify_all();
                changed_.wait(lock, [this, i] { return letGo_[i]; });
                // Released first so that the thread's record is not torn down under mutex_, which
                // the other workers need to wake.
                lock.unlock();
                EndThread();
            });
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_ == count; });
    }
    // Ends whoever is left, since destroying a thread that was not joined would end the program.
    // After End(2) of three threads this is End(1), and with none left it is End(0), which does
    // nothing.
    ~WaitingThreads() { End(static_cast<int>(threads_.size()) - ended_); }

    // Lets the next count threads end and waits until they have.
    void End(int count) {
        // Threads go by index: End(2) takes 0 and 1, and a following End(1) takes 2. The count
        // must not exceed the threads still waiting.
        int first = ended_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int i = first; i < first + count; ++i) letGo_[i] = true;
        }
        changed_.notify_all();
        // Joined only after the lock is gone, because a woken worker has to retake mutex_ before
        // it can leave its wait.
        for (int i = first; i < first + count; ++i) threads_[i].join();
        ended_ += count;
    }

private:
    // Filled in the constructor's body, when the mutex, condition variable and counters declared
    // below already exist.
    std::vector<std::thread> threads_;
    // vector<bool> packs its flags into shared words, so even different elements need mutex_.
    std::vector<bool> letGo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int ready_ = 0;
    int ended_ = 0;
};

using ThreadLifecycleTest = SettingsTest;

TEST_F(ThreadLifecycleTest, FirstStreamCallWithoutInstallUsesTheDefaultStreams) {
    TempDirectory directory;
    std::string path = directory.path("default_streams.bin");
    WriteFileBytes(path, Bytes{'G', 'I', 'F', '8', '9', 'a'});
    int32_t handle = DefaultOpen(path.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);
    // Reset after the file is open, so that the counts cover the stream calls alone.
    PixkernResetCallCounts();

    // One byte more than is read, left at zero, ends the text for EXPECT_STREQ.
    char bytes[7] = {};
    int32_t got = 0;
    ThreadSettings seen{};
    OnNewThread([&] {
        got = StreamRead(handle, bytes, 6);
        // Copied whole, because the record goes when the thread ends.
        seen = *CurrentThreadSettings();
    });
    EXPECT_EQ(got, 6);
    EXPECT_STREQ(bytes, "GIF89a");
    EXPECT_EQ(Counts().defaultRead, 1);
    EXPECT_EQ(seen.ioRead, DefaultRead);
    EXPECT_EQ(seen.readUserData, 0u);
    EXPECT_EQ(seen.openUserData + seen.writeUserData + seen.seekUserData + seen.closeUserData, 0u);
    DefaultClose(handle, 0);
}

TEST_F(ThreadLifecycleTest, ThreadsInstallingAtOnceReachTheirOwnCallbacks) {
    const int THREADS = 4;
    const int ROUNDS = 200;
    std::vector<MemoryFiles> files(THREADS);
    std::vector<int32_t> handles;
    for (MemoryFiles& f : files) {
        f.put("page.gif", Bytes{'G', 'I', 'F'});
        handles.push_back(f.openForHost("page.gif"));
    }
    std::atomic<int> waiting{THREADS};
    // Each thread writes only its own element, and the totals are read after the joins, so no lock
    // is needed.
    std::vector<int> wrongReads(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            // Holds each thread until the last has started, so that the installs really overlap.
            while (waiting.load() > 0) {
            }
            for (int round = 0; round < ROUNDS; ++round) {
                // Installed anew each round to keep the threads contending. A call that strayed to
                // another thread's files would meet an unknown handle or upset the exact counts
                // checked below.
                InstallSettings(files[t].settings());
                uint8_t byte = 0;
                StreamSeek(handles[t], 0, STREAM_ORIGIN_START);
                if (StreamRead(handles[t], &byte, 1) != 1 || byte != 'G') ++wrongReads[t];
            }
            EndThread();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(wrongReads[t], 0) << "thread " << t;
        EXPECT_EQ(files[t].count(StreamOp::Read), ROUNDS) << "thread " << t;
        EXPECT_EQ(files[t].count(StreamOp::Seek), ROUNDS) << "thread " << t;
    }
    // One apply per install: 4 threads times 200 rounds gives 800.
    EXPECT_EQ(Counts().applyState, THREADS * ROUNDS);
    EXPECT_EQ(LiveRecordCount(), 0);
}

TEST_F(ThreadLifecycleTest, EndedThreadsLeaveNoRecord) {
    {
        WaitingThreads threads(3);
        EXPECT_EQ(LiveRecordCount(), 3);
        // Three threads, one startup: it belongs to the first record, not to each.
        EXPECT_EQ(Counts().startup, 1);
        RegistryNodeHandle node = SettingsNode();
        threads.End(2);
        EXPECT_EQ(LiveRecordCount(), 1);
        // The node stays the same while any thread still has an entry in it.
        EXPECT_EQ(SettingsNode(), node);
        EXPECT_EQ(RegistryEntryCount(node), 1);
        threads.End(1);
        EXPECT_EQ(LiveRecordCount(), 0);
        EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
        EXPECT_EQ(RegistryNodeCount(), 0);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
    // A new thread starts afresh.
    WaitingThreads fourth(1);
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_NE(SettingsNode(), NO_REGISTRY_NODE);
    // Once the last record had gone, the next one has to start up again.
    EXPECT_EQ(Counts().startup, 2);
}

TEST_F(ThreadLifecycleTest, ThreadDetachTakesOnlyTheCallingThreadsRecord) {
    WaitingThreads others(2);
    CurrentThreadSettings();
    EXPECT_EQ(DllMain(nullptr, MODULE_THREAD_DETACH, nullptr), 1);
    EXPECT_EQ(LiveRecordCount(), 2);
    EXPECT_EQ(RegistryEntryCount(SettingsNode()), 2);
    // Attaching a thread makes no record; that waits until its settings are first asked for.
    EXPECT_EQ(DllMain(nullptr, MODULE_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(LiveRecordCount(), 2);
}

// The count of attaches is left as the test found it: the loader's own attach
// (Linux: the load-time constructor) stays counted.
TEST_F(ThreadLifecycleTest, LastProcessDetachReleasesEveryRecord) {
    const int32_t attaches = ModuleAttachCount();
    WaitingThreads others(2);
    CurrentThreadSettings();
    EXPECT_EQ(DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr), 1);
    // Together with the attach above this leaves exactly one: starting from 1, the count goes to 2
    // and back to 1.
    for (int32_t i = 0; i < attaches; ++i) EXPECT_EQ(DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(ModuleAttachCount(), 1);
    EXPECT_EQ(LiveRecordCount(), 3) << "only the last detach releases";

    EXPECT_EQ(DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr), 1);
    // The two waiting threads are still alive, yet their records go as well; when they end later
    // they have none left to release.
    EXPECT_EQ(LiveRecordCount(), 0);
    EXPECT_EQ(SettingsNode(), NO_REGISTRY_NODE);
    EXPECT_EQ(RegistryNodeCount(), 0);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    // A detach without an attach changes nothing.
    EXPECT_EQ(DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(ModuleAttachCount(), 0);

    // Puts the loader's attaches back, so that later tests find the count they expect.
    for (int32_t i = 0; i < attaches; ++i) DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(ModuleAttachCount(), attaches);
    // After a release the registry starts again from empty.
    CurrentThreadSettings();
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_EQ(Counts().startup, 2);
}

// A process that is ending (reserved argument not null) may have lost threads
// inside a spin lock: its last detach frees nothing.
TEST_F(ThreadLifecycleTest, DetachAtProcessEndReleasesNothing) {
    const int32_t attaches = ModuleAttachCount();
    CurrentThreadSettings();
    int ending = 1;
    DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr);
    // Runs once more than attaches, to undo the extra attach too. Any non-null reserved argument
    // marks the process as ending.
    for (int32_t i = 0; i <= attaches; ++i) DllMain(nullptr, MODULE_PROCESS_DETACH, &ending);
    EXPECT_EQ(ModuleAttachCount(), 0);
    // The record outlives the detach and is left to the fixture's TearDown.
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_NE(SettingsNode(), NO_REGISTRY_NODE);
    for (int32_t i = 0; i < attaches; ++i) DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(ModuleAttachCount(), attaches);
}

}  // namespace
