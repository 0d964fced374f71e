// Sixteen threads call every entry point at once, each with its own thread
// settings and in-memory files, and check every result against a run made
// alone; when they have ended, the plug-in holds no block for any of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/sample_files.h"

namespace {

const int THREADS = 16;

int32_t Rounds() {
    const char* rounds = std::getenv("GIFFLT_THREAD_ROUNDS");
    return rounds != nullptr ? std::atoi(rounds) : 100;
}

// What one round of calls gave, to compare with the run made alone.
struct RoundResult {
    std::vector<int32_t> results;
    Bytes product;

    void add(int32_t result, const void* data = nullptr, size_t size = 0) {
        results.push_back(result);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (size > 0) product.insert(product.end(), bytes, bytes + size);
    }
    bool operator==(const RoundResult& other) const { return results == other.results && product == other.product; }
};

void DescribePages(MemoryFiles& files, RoundResult* round) {
    HostFile file(files, "animation.gif");
    file.cache.cacheFlags = CACHE_COUNT_PAGES;
    for (int32_t page : {1, 3, 2, 9}) {
        round->add(file.describe(page), &file.info, sizeof(FileInfo));
    }
    HostFile text(files, "text.gif");
    round->add(text.describe(2, false), &text.info, sizeof(FileInfo));
}

void ReadComments(MemoryFiles& files, RoundResult* round) {
    for (int32_t page : {1, 2, 3}) {
        char buffer[32] = {};
        FileOptions options{};
        options.pageNumber = page;
        CommentRequest request{};
        request.fileName = "animation.gif";
        request.commentKind = COMMENT_KIND_TEXT;
        request.buffer = buffer;
        request.bufferSize = sizeof(buffer);
        request.threadSettings = files.settings();
        request.fileOptions = &options;
        round->add(fltComment(&request), buffer, sizeof(buffer));
    }
}

void LoadPages(MemoryFiles& files, RoundResult* round) {
    for (int32_t page : {2, 3}) {
        HostFile file(files, "animation.gif");
        round->add(file.describe(page));
        HostBitmap bitmap(file.info.width, file.info.height, 4);
        PageLoad load(file, bitmap);
        round->add(load.run());
        for (const DeliveredRow& row : load.rows) round->add(row.rowNumber, row.bytes.data(), row.bytes.size());
    }
    HostFile text(files, "text.gif");
    round->add(text.describe(2));
    HostBitmap bitmap(text.info.width, text.info.height, 8);
    PageLoad load(text, bitmap, true);
    round->add(load.run());
    for (const DeliveredRow& row : load.rows) round->add(row.rowNumber, row.bytes.data(), row.bytes.size());
}

// A new file, a page appended to it, then the first page deleted again.
void SaveAndDelete(MemoryFiles& files, RoundResult* round) {
    {
        SaveHost host(files, 5, 3, RampPixels(15, 16), 4, 16);
        host.options.optionFlags = OPT_GLOBAL_PALETTE | OPT_LOOP;
        host.options.pageNumber = 1;
        round->add(host.save());
        round->add(host.releases());
    }
    {
        SaveHost host(files, 4, 4, RampPixels(16, 16), 4, 16);
        host.request.saveFlags = SAVE_APPEND;
        round->add(host.save());
        round->add(host.releases());
    }
    DeletePageRequest request{};
    request.fileName = "out.gif";
    request.pageNumber = 1;
    request.threadSettings = files.settings();
    round->add(fltDeletePage(&request));
    const Bytes& file = files.get("out.gif");
    round->add(static_cast<int32_t>(file.size()), file.data(), file.size());
}

// One round: every entry point on the thread's own files.
RoundResult RunRound() {
    MemoryFiles files;
    files.put("animation.gif", AnimationFile());
    files.put("text.gif", TextAndInterlacedFile());
    RoundResult round;
    DescribePages(files, &round);
    LoadPages(files, &round);
    ReadComments(files, &round);
    SaveAndDelete(files, &round);
    round.add(files.openHandles());
    return round;
}

TEST(Threads, SixteenThreadsCallEveryEntryPointAtOnce) {
    SettleThreadSettings();
    int32_t liveBlocks = PixkernLiveBlocks();
    const RoundResult alone = RunRound();
    ASSERT_EQ(PixkernLiveBlocks(), liveBlocks);
    // Every call of the round succeeded alone (comments give lengths).
    for (int32_t result : alone.results) ASSERT_GE(result, 0);

    int32_t rounds = Rounds();
    std::vector<int32_t> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t round = 0; round < rounds; ++round) {
                if (!(RunRound() == alone)) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Each thread's settings record went when the thread ended.
    EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
}

}  // namespace
