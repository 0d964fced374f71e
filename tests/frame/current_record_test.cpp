// A thread keeps the record it found for its stream calls; the record a call
// reaches must still be the thread's record of the moment: after its record
// was destroyed (by the thread's own detach or by the process detach) or
// replaced in the registry, and after a creation that failed.
#if defined(_WIN32)
#include <windows.h>
#endif

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "frame/entry_points.h"
#include "frame/stream_io.h"
#include "tests/frame/settings_fixture.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_files.h"

namespace {

// A thread that stays alive between the tasks it is given; Run returns when
// the task has run on it.
class LiveThread {
public:
    LiveThread() : thread_([this] { Serve(); }) {}
    ~LiveThread() {
        Run(EndThread);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    void Run(const std::function<void()>& task) {
        std::unique_lock<std::mutex> lock(mutex_);
        task_ = &task;
        changed_.notify_all();
        changed_.wait(lock, [this] { return task_ == nullptr; });
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return task_ != nullptr || stopping_; });
            if (task_ == nullptr) return;
            (*task_)();
            task_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* task_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

// The last process detach, then as many attaches as there were.
void DetachFromTheProcessAndAttachAgain() {
    const int32_t attaches = ModuleAttachCount();
    for (int32_t i = 0; i < attaches; ++i) DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr);
    for (int32_t i = 0; i < attaches; ++i) DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr);
}

// Each test holds one process attach of its own, so that a program linking
// the core, which no system loader attaches, keeps records per thread too. The
// stream read is a real file of three bytes through a handle of the default
// callbacks, which an installed memory file does not know.
class CurrentRecordTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr);
        std::string path = directory.path("current_record.bin");
        WriteFileBytes(path, Bytes{'G', 'I', 'F'});
        handle = DefaultOpen(path.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
        ASSERT_GE(handle, 0);
        PixkernResetCallCounts();
    }
    void TearDown() override {
        DefaultClose(handle, 0);
        DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr);
        SettingsTest::TearDown();
    }
    // Reads the file from its start; the count the call returned.
    int32_t ReadFile() {
        DefaultSeek(handle, 0, STREAM_ORIGIN_START, 0);
        bytes[0] = 0;
        return StreamRead(handle, bytes, 3);
    }

    TempDirectory directory;
    int32_t handle = -1;
    uint8_t bytes[3] = {};
};

TEST_F(CurrentRecordTest, AThreadWhoseRecordWentGetsANewOne) {
    struct Ending {
        const char* how;
        std::function<void(LiveThread&)> destroy;
    };
    const Ending endings[] = {
        {"its own thread detach",
         [](LiveThread& thread) { thread.Run([] { DllMain(nullptr, MODULE_THREAD_DETACH, nullptr); }); }},
        {"the process detach from another thread", [](LiveThread&) { DetachFromTheProcessAndAttachAgain(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        MemoryFiles installed;
        LiveThread thread;
        thread.Run([&] {
            InstallSettings(installed.settings());
            ReadFile();
        });
        ASSERT_EQ(installed.count(StreamOp::Read), 1);
        ending.destroy(thread);
        ASSERT_EQ(LiveRecordCount(), 0);

        PixkernResetCallCounts();
        int32_t got = 0;
        thread.Run([&] { got = ReadFile(); });
        EXPECT_EQ(installed.count(StreamOp::Read), 1) << "the destroyed record's callback was called";
        EXPECT_EQ(LiveRecordCount(), 1);
        EXPECT_EQ(Counts().defaultRead, 1);
        EXPECT_EQ(got, 3);
        EXPECT_EQ(bytes[0], 'G');
    }
}

TEST_F(CurrentRecordTest, AReplacedRecordIsTheOneReached) {
    ThreadSettings* own = CurrentThreadSettings();
    ASSERT_EQ(ReadFile(), 3);
    MemoryFiles standIn;
    ASSERT_TRUE(RegistrySetValue(SettingsNode(), standIn.settings()));
    EXPECT_EQ(ReadFile(), -1) << "the memory file does not know the handle";
    EXPECT_EQ(standIn.count(StreamOp::Read), 1);

    ASSERT_TRUE(RegistrySetValue(SettingsNode(), own));
    EXPECT_EQ(ReadFile(), 3);
    EXPECT_EQ(standIn.count(StreamOp::Read), 1);
    EXPECT_EQ(Counts().defaultRead, 2);
}

TEST_F(CurrentRecordTest, AFailedCreationIsTriedAgainOnTheNextCall) {
    PixkernFailAllocation(1);
    EXPECT_EQ(ReadFile(), 0);
    EXPECT_EQ(LiveRecordCount(), 0);
    EXPECT_EQ(Counts().defaultRead, 0);

    EXPECT_EQ(ReadFile(), 3);
    EXPECT_EQ(LiveRecordCount(), 1);
    EXPECT_EQ(Counts().defaultRead, 1);
    EXPECT_EQ(bytes[0], 'G');
}

#if defined(_WIN32)
int32_t FLT_CALL ReadWithoutError(int32_t, void*, int32_t count, uint32_t) { return count; }

// A host may read the last error its own callback left, after the call: the
// stream calls that follow, the first one that finds the record and those
// that take the kept one, leave it alone.
TEST_F(CurrentRecordTest, StreamCallsKeepTheThreadsLastError) {
    ThreadSettings caller = DefaultFileSettings();
    caller.ioRead = ReadWithoutError;
    ASSERT_TRUE(InstallSettings(&caller));
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        SetLastError(ERROR_HANDLE_EOF);
        EXPECT_EQ(StreamRead(handle, bytes, 3), 3);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    }
}
#endif

}  // namespace
