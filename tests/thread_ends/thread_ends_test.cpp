// Threads that end while other threads make the process's first records. On
// Windows a thread ends holding the system loader's lock, and registering the
// first window class of a process may load a driver, which waits for that
// lock; the thread making the record holds the settings lock meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"
#include "tests/support/memory_streams.h"

namespace {

// Ends the program when the threads have not ended within a minute: they
// never will, and the test would otherwise hang. On Windows the program is
// terminated, since an orderly exit would wait for the loader's lock too.
class EndWatch {
public:
    EndWatch()
        : thread_([this] {
              for (int tick = 0; tick < 600 && !ended_; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (ended_) return;
              std::fprintf(stderr, "the threads did not end: an ending thread waits for the thread settings\n");
#if defined(_WIN32)
              TerminateProcess(GetCurrentProcess(), 1);
#endif
              std::_Exit(1);
          }) {}
    ~EndWatch() {
        ended_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

TEST(ThreadEnds, ThreadsWithoutRecordsEndWhileTheFirstRecordsAreMade) {
    const int CALLERS = 3;
    const int OTHERS = 3;
    const int32_t startBlocks = PixkernLiveBlocks();
    const Bytes page = GifBuilder().header().screen(2, 2, 4).colorTable(4).image(2, 2, Bytes{0, 1, 2, 3}, 2).trailer().build();
    std::vector<MemoryFiles> files(CALLERS);
    std::vector<int32_t> results(CALLERS, 0);
    {
        EndWatch watch;
        std::vector<std::thread> threads;
        for (int t = 0; t < CALLERS; ++t) {
            files[t].put("page.gif", page);
            threads.emplace_back([&, t] { results[t] = HostFile(files[t]).describe(1, false); });
        }
        // Threads of the host that never call the plug-in.
        for (int t = 0; t < OTHERS; ++t) threads.emplace_back([] {});
        for (std::thread& thread : threads) thread.join();
    }
    for (int t = 0; t < CALLERS; ++t) EXPECT_EQ(results[t], FLT_OK) << "thread " << t;
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks) << "the ended threads' records are gone";
}

}  // namespace
