// The five exported entry points as a host calls them: the null block, the
// null settings pointer, a record that cannot be installed, and threads that
// call in and end.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/host_records.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_files.h"

namespace {

Bytes OnePageGif() {
    return GifBuilder().header().screen(2, 2, 4).colorTable(4).image(2, 2, Bytes{0, 1, 2, 3}, 2).trailer().build();
}

PixkernCallCounts Counts() {
    PixkernCallCounts counts{};
    PixkernGetCallCounts(&counts);
    return counts;
}

// Each entry point with a block whose settings pointer is the given record.
struct EntryCall {
    const char* name;
    std::function<int32_t(ThreadSettings*)> call;
};

std::vector<EntryCall> EveryEntryPoint() {
    return {
        {"fltInfo",
         [](ThreadSettings* settings) {
             InfoRequest request{};
             request.threadSettings = settings;
             return fltInfo(&request);
         }},
        {"fltLoad",
         [](ThreadSettings* settings) {
             LoadRequest request{};
             request.fileName = "page.gif";
             request.threadSettings = settings;
             return fltLoad(&request);
         }},
        {"fltSave",
         [](ThreadSettings* settings) {
             SaveRequest request{};
             request.fileName = "page.gif";
             request.threadSettings = settings;
             return fltSave(&request);
         }},
        {"fltComment",
         [](ThreadSettings* settings) {
             CommentRequest request{};
             request.fileName = "page.gif";
             request.threadSettings = settings;
             return fltComment(&request);
         }},
        {"fltDeletePage",
         [](ThreadSettings* settings) {
             DeletePageRequest request{};
             request.fileName = "page.gif";
             request.threadSettings = settings;
             return fltDeletePage(&request);
         }},
    };
}

// Runs body on a thread of its own, which has no record yet, and waits for
// the thread to end.
void OnNewThread(const std::function<void()>& body) {
    std::thread thread(body);
    thread.join();
}

class EntryPointTest : public testing::Test {
protected:
    void SetUp() override {
        // The test thread keeps no record, so that records of ended threads
        // are the last ones.
        DllMain(nullptr, MODULE_THREAD_DETACH, nullptr);
        PixkernFailAllocation(0);
        PixkernResetCallCounts();
        startBlocks = PixkernLiveBlocks();
    }
    void TearDown() override {
        PixkernFailAllocation(0);
        DllMain(nullptr, MODULE_THREAD_DETACH, nullptr);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
    int32_t startBlocks = 0;
};

TEST_F(EntryPointTest, NullBlockIsRefusedWithoutARecord) {
    std::vector<int32_t> results;
    int32_t blocksDuring = -1;
    OnNewThread([&] {
        results = {fltInfo(nullptr), fltLoad(nullptr), fltSave(nullptr), fltComment(nullptr),
                   fltDeletePage(nullptr)};
        blocksDuring = PixkernLiveBlocks();
    });
    EXPECT_EQ(results, std::vector<int32_t>(5, FLT_ERR_PARAM));
    EXPECT_EQ(blocksDuring, startBlocks) << "no record was created";
    EXPECT_EQ(Counts().startup, 0);
    EXPECT_EQ(Counts().queryState, 0);
}

TEST_F(EntryPointTest, NullSettingsKeepTheCallbacksOfTheLastInstall) {
    MemoryFiles files;
    files.put("page.gif", OnePageGif());
    HostFile file(files);
    int32_t installed = 0;
    int32_t kept = 0;
    int32_t readsOfSecondCall = 0;
    OnNewThread([&] {
        installed = file.describe(1, false);
        files.clearLog();
        file.infoRequest.threadSettings = nullptr;
        kept = file.describe(1, false);
        readsOfSecondCall = files.count(StreamOp::Read);
    });
    EXPECT_EQ(installed, FLT_OK);
    EXPECT_EQ(kept, FLT_OK);
    EXPECT_GT(readsOfSecondCall, 0);
    EXPECT_EQ(file.info.width, 2);
}

TEST_F(EntryPointTest, NullSettingsOnANewThreadUseTheDefaultStreams) {
    TempDirectory directory;
    std::string path = directory.path("page.gif");
    WriteFileBytes(path, OnePageGif());
    int32_t handle = DefaultOpen(path.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    ASSERT_GE(handle, 0);

    FileOptions options{};
    options.pageNumber = 1;
    FileInfo info{};
    InfoRequest request{};
    request.stream = handle;
    request.fileInfo = &info;
    request.fileOptions = &options;
    int32_t result = 0;
    OnNewThread([&] { result = fltInfo(&request); });
    DefaultClose(handle, 0);
    EXPECT_EQ(result, FLT_OK);
    EXPECT_EQ(info.width, 2);
    EXPECT_GT(Counts().defaultRead, 0);
    EXPECT_EQ(Counts().startup, 1);
}

// A record given in the block that cannot be installed (no memory for the
// thread's own record) ends the call before the worker runs: the default
// streams must never see the host's handles or names.
TEST_F(EntryPointTest, RecordThatCannotBeInstalledRunsNoWorker) {
    for (const EntryCall& entry : EveryEntryPoint()) {
        SCOPED_TRACE(entry.name);
        MemoryFiles files;
        files.put("page.gif", OnePageGif());
        int32_t result = 0;
        OnNewThread([&] {
            PixkernFailAllocation(1);
            result = entry.call(files.settings());
            PixkernFailAllocation(0);
        });
        EXPECT_EQ(result, FLT_ERR_NOMEM);
        EXPECT_TRUE(files.log().empty());
        PixkernCallCounts counts = Counts();
        EXPECT_EQ(counts.defaultOpen + counts.defaultRead + counts.defaultWrite + counts.defaultSeek, 0);
        EXPECT_EQ(counts.applyState, 0) << "nothing was installed";
        EXPECT_EQ(files.get("page.gif"), OnePageGif());
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
    }
}

#if !defined(_WIN32)
// On Linux the last process detach runs from the unload-time destructor, also
// when the process exits while other threads still call in. From then on no
// thread's end is watched, so a record made for a thread would outlive it, and
// one made with the default streams would hand them the host's handles.
TEST_F(EntryPointTest, CallsAfterTheLastProcessDetachMakeNoRecord) {
    MemoryFiles files;
    files.put("page.gif", OnePageGif());
    ASSERT_EQ(DllMain(nullptr, MODULE_PROCESS_DETACH, nullptr), 1);  // the load-time attach
    int32_t given = 0;
    int32_t none = 0;
    OnNewThread([&] {
        HostFile file(files);
        given = file.describe(1, false);
        file.infoRequest.threadSettings = nullptr;
        none = file.describe(1, false);
    });
    PixkernCallCounts counts = Counts();
    ASSERT_EQ(DllMain(nullptr, MODULE_PROCESS_ATTACH, nullptr), 1);
    EXPECT_EQ(given, FLT_ERR_NOMEM);
    EXPECT_EQ(none, FLT_ERR_READ);
    EXPECT_EQ(files.count(StreamOp::Read) + files.count(StreamOp::Seek), 0);
    EXPECT_EQ(counts.defaultOpen + counts.defaultRead + counts.defaultWrite + counts.defaultSeek, 0);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks) << "a record outlived its thread";

    // Attached again, threads get their records as before.
    int32_t again = 0;
    OnNewThread([&] { again = HostFile(files).describe(1, false); });
    EXPECT_EQ(again, FLT_OK);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
}
#endif

// Threads that call at once reach their own streams; when they have ended
// their records are gone, and a later thread starts the kernel afresh.
TEST_F(EntryPointTest, ThreadsCallAtOnceAndLeaveNothingWhenTheyEnd) {
    const int THREADS = 4;
    const int CALLS = 50;
    std::vector<MemoryFiles> files(THREADS);
    std::vector<int> failures(THREADS, 0);
    std::atomic<int> waiting{THREADS};
    std::atomic<int> calling{THREADS};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        files[t].put("page.gif", GifBuilder().header().screen(t + 1, 1).image(t + 1, 1, Bytes(t + 1, 0), 2).trailer().build());
        threads.emplace_back([&, t] {
            HostFile file(files[t]);
            --waiting;
            while (waiting.load() > 0) {
            }
            for (int call = 0; call < CALLS; ++call) {
                if (file.describe(1, false) != FLT_OK || file.info.width != t + 1) ++failures[t];
            }
            // All records live at once before any thread ends.
            --calling;
            while (calling.load() > 0) {
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(Counts().startup, 1);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks) << "the ended threads' records are gone";

    OnNewThread([&] { HostFile(files[0]).describe(1, false); });
    EXPECT_EQ(Counts().startup, 2);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
}

}  // namespace
