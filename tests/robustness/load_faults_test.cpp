// fltLoad with every allocation, stream call and bitmap storage request
// failing in turn: the right code, no row after the failure, no storage or
// access left behind. First through the fault driver, which compares each
// faulted run with the clean one; then, scenario by scenario, the
// allocations counted, the result for each stream call, and where a
// description resumes after a failed read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "frame/stream_reader.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/robustness/fault_driver.h"
#include "tests/support/fake_host.h"
#include "tests/support/load_fixtures.h"
#include "tests/support/sample_files.h"

namespace {

// With describeFirst the page is described on the same HostFile before the load; without it the
// load has to find the page with no description made.
struct LoadCase {
    const char* name;
    Bytes file;
    int32_t page;
    int32_t bitsPerPixel;
    bool loadDirect;
    bool describeFirst;
};

void Append(Bytes* product, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    product->insert(product->end(), bytes, bytes + size);
}

// Loads the page and gives the rows with their numbers and flags, then the
// bitmap's palette and animation fields.
CallOutcome LoadOnce(MemoryFiles& files, const LoadCase& load) {
    CallOutcome outcome;
    HostFile file(files);
    file.options.pageNumber = load.page;
    file.cache.requestedPage = load.page;
    // Without a description the host knows the page's size from elsewhere.
    int32_t width = 6;
    // The case with describeFirst off keeps 6 by 4, which stands for the size of the page it
    // loads, page 3 of AnimationFile.
    int32_t height = 4;
    if (load.describeFirst) {
        outcome.result = file.describe(load.page);
        // A failed description ends the run before a bitmap exists, so the product stays empty.
        if (outcome.result != FLT_OK) return outcome;
        width = file.info.width;
        height = file.info.height;
    }
    HostBitmap bitmap(width, height, load.bitsPerPixel);
    PageLoad pageLoad(file, bitmap, load.loadDirect);
    outcome.result = pageLoad.run();
    // Rows are added whatever run() returned, so the product of a failed load shows how far
    // delivery got.
    for (const DeliveredRow& row : pageLoad.rows) {
        Append(&outcome.product, &row.rowNumber, sizeof(row.rowNumber));
        Append(&outcome.product, &row.flags, sizeof(row.flags));
        Append(&outcome.product, row.bytes.data(), row.bytes.size());
    }
    const BitmapDescriptor& d = bitmap.descriptor;
    // Each field is brought to int32_t first, which gives this part of the product a fixed layout
    // of seven four-byte values.
    for (int32_t field :
         {d.colorCount, d.left, d.top, static_cast<int32_t>(d.delay), static_cast<int32_t>(d.transparentColor),
          d.disposal, static_cast<int32_t>(d.bitmapFlags)}) {
        Append(&outcome.product, &field, sizeof(field));
    }
    Append(&outcome.product, d.hostPalette, sizeof(d.hostPalette));
    // Both counts are taken while bitmap and pageLoad still exist, so a destructor cannot hide
    // what run() left open.
    EXPECT_EQ(PixkernBitmapAccessDepth(&d), 0) << "bitmap access left open";
    EXPECT_EQ(PixkernLiveBitmapStorage(), 0) << "bitmap storage left";
    return outcome;
}

bool AcceptsLoadFailure(FaultKind kind, int32_t result) {
    // The rest of the data after the last row is skipped without a look at
    // the result: a read failing there leaves a complete load.
    if (kind == FaultKind::Read && result == FLT_OK) return true;
    // Apart from a read that ends in FLT_OK, the usual codes hold: a failed allocation, for one,
    // must still give FLT_ERR_NOMEM.
    return UsualFaultResult(kind, result);
}

FaultCase LoadFaultCase(const LoadCase& load) {
    FaultCase faultCase;
    faultCase.name = load.name;
    faultCase.prepare = [load](MemoryFiles& files) { files.put("page.gif", load.file); };
    faultCase.call = [load](MemoryFiles& files) { return LoadOnce(files, load); };
    faultCase.accepts = AcceptsLoadFailure;
    return faultCase;
}

TEST(FaultInjection, LoadReportsEveryFailureAndLeavesNothing) {
    std::vector<LoadCase> cases = {
        {"animation, page 2 with its local table, 2 bits", AnimationFile(), 2, 2, false, true},
        {"animation, page 3 walked by the loader, 8 bits", AnimationFile(), 3, 8, false, false},
        {"interlaced page collected, 4 bits", TextAndInterlacedFile(), 2, 4, false, true},
        {"interlaced page in stored order, 3 bits", TextAndInterlacedFile(), 2, 3, true, true},
        {"plain-text page, 1 bit", TextAndInterlacedFile(), 1, 1, false, true},
    };
    FaultTally tally;
    for (const LoadCase& load : cases) tally += DriveFaults(LoadFaultCase(load));
    ReportTally("fltLoad", tally, static_cast<int>(cases.size()));
    EXPECT_GT(tally.allocations, 0);
}

// The load must hand back the storage request's own result unchanged, whether negative or, like 7,
// positive, instead of turning it into a code of its own.
TEST(FaultInjection, LoadReturnsTheStorageFailureOfAnInterlacedPage) {
    // Runs before liveBlocks is taken, so that anything it allocates belongs to the baseline.
    SettleThreadSettings();
    for (int32_t storageResult : {-1, -55, 7}) {
        MemoryFiles files;
        files.put("page.gif", TextAndInterlacedFile());
        int32_t liveBlocks = PixkernLiveBlocks();
        {
            HostFile file(files);
            ASSERT_EQ(file.describe(2), FLT_OK);
            HostBitmap bitmap(file.info.width, file.info.height, 8);
            PageLoad load(file, bitmap, false);
            // Armed only after the description and the bitmap are made, so that the failure falls
            // inside run().
            PixkernFailBitmapStorage(1, storageResult);
            EXPECT_EQ(load.run(), storageResult);
            PixkernFailBitmapStorage(0, 0);
            EXPECT_TRUE(load.rows.empty());
            EXPECT_EQ(PixkernBitmapAccessDepth(&bitmap.descriptor), 0);
            EXPECT_EQ(PixkernLiveBitmapStorage(), 0);
        }
        // The inner scope has destroyed the host's records by now, so a stream still open or a
        // block above the baseline was left by the calls.
        EXPECT_EQ(files.openHandles(), 0);
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
    }
}

}  // namespace

// Each scenario with every failure point in turn: the allocations counted,
// the result of each stream call, no row after the failure.
namespace {

struct FaultScenario {
    const char* name;
    Bytes file;
    bool describeFirst;  // else the load walks to the page itself
    bool loadDirect;
    // One block for the stream's buffer, the code table, the pixel stack and
    // the row when the page is described first; else the stream's buffer,
    // the parse state of the walk, then the rest; the buffer that delivers
    // collected rows.
    int32_t allocations;
};

std::vector<FaultScenario> Scenarios() {
    const int width = 6, height = 5;
    Bytes pixels = PatternPixels(width, height, 16);
    Bytes stored = InterlacePixels(pixels, width, height);
    Bytes withControl = GifBuilder()
                            .header()
                            .screen(width, height, 256)
                            .colorTable(256)
                            .graphicControl(0x05, 4, 3)
                            .image(width, height, pixels, 4, false, 16)
                            .trailer()
                            .build();
    Bytes interlaced = GifBuilder()
                           .header()
                           .screen(width, height, 16)
                           .colorTable(16)
                           .graphicControl(0x00, 1, 0)
                           .image(width, height, stored, 4, true)
                           .trailer()
                           .build();
    return {
        {"graphic control and local table", withControl, true, false, 1},
        {"interlaced page collected", interlaced, true, false, 2},
        {"interlaced page in stored order", interlaced, true, true, 1},
        {"page walked by the load", OnePageFile(width, height, pixels), false, false, 3},
    };
}

struct Outcome {
    int32_t result = 0;
    std::vector<DeliveredRow> rows;
    std::vector<StreamCall> log;
    int32_t resumeOffset = -1;
    int32_t allocations = 0;
    // What is still held once the host has dropped its records.
    int32_t blocksHeld = 0;
    int32_t openHandles = 0;
    int32_t storageHeld = 0;
    int32_t accessDepth = 0;
};

// One load of the scenario's page; arm plans the failure right before it.
Outcome RunLoad(const FaultScenario& scenario, const std::function<void(MemoryFiles&)>& arm) {
    Outcome outcome;
    int32_t blocksBefore = LiveBlocksBeforeLoading();
    MemoryFiles files;
    files.put("page.gif", scenario.file);
    {
        HostFile file(files);
        if (scenario.describeFirst) {
            EXPECT_EQ(file.describe(1), FLT_OK);
        }
        HostBitmap bitmap(6, 5, 8);
        PageLoad load(file, bitmap, scenario.loadDirect);
        files.clearLog();
        files.clearFaults();
        PixkernFailAllocation(0);
        arm(files);
        outcome.result = load.run();
        outcome.allocations = PixkernAllocationCount();
        PixkernFailAllocation(0);
        PixkernFailBitmapStorage(0, 0);
        files.clearFaults();
        outcome.rows = load.rows;
        outcome.log = files.log();
        outcome.resumeOffset = ResumeOffset(file);
        outcome.openHandles = files.openHandles();
        outcome.storageHeld = PixkernLiveBitmapStorage();
        outcome.accessDepth = PixkernBitmapAccessDepth(&bitmap.descriptor);
    }
    outcome.blocksHeld = PixkernLiveBlocks() - blocksBefore;
    return outcome;
}

void ExpectNothingHeld(const Outcome& outcome) {
    EXPECT_EQ(outcome.blocksHeld, 0);
    EXPECT_EQ(outcome.openHandles, 0);
    EXPECT_EQ(outcome.storageHeld, 0);
    EXPECT_EQ(outcome.accessDepth, 0);
}

TEST(LoadFaults, EachAllocation) {
    for (const FaultScenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        Outcome clean = RunLoad(scenario, [](MemoryFiles&) {});
        ASSERT_EQ(clean.result, FLT_OK);
        ASSERT_EQ(clean.rows.size(), 5u);
        ASSERT_EQ(clean.allocations, scenario.allocations);
        for (int32_t nth = 1; nth <= clean.allocations; ++nth) {
            SCOPED_TRACE(nth);
            Outcome failed = RunLoad(scenario, [nth](MemoryFiles&) { PixkernFailAllocation(nth); });
            EXPECT_EQ(failed.result, FLT_ERR_NOMEM);
            EXPECT_TRUE(failed.rows.empty());
            ExpectNothingHeld(failed);
        }
    }
}

// What a failed stream call does to the load: the open gives FLT_ERR_OPEN;
// the close is not examined; any other read or seek, failed or answering
// with another count or position than asked, gives FLT_ERR_READ.
int32_t ExpectedResult(StreamOp op, bool* examined) {
    *examined = true;
    if (op == StreamOp::Open) return FLT_ERR_OPEN;
    *examined = op != StreamOp::Close;
    return *examined ? FLT_ERR_READ : FLT_OK;
}

TEST(LoadFaults, EachStreamCall) {
    for (const FaultScenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        Outcome clean = RunLoad(scenario, [](MemoryFiles&) {});
        ASSERT_EQ(clean.result, FLT_OK);
        // The data's end is found at its terminator, just before the
        // trailer, and recorded.
        int32_t trailer = static_cast<int32_t>(scenario.file.size()) - 1;
        ASSERT_EQ(clean.resumeOffset, trailer);

        for (size_t index = 0; index < clean.log.size(); ++index) {
            for (int32_t faultResult : {-1, 0}) {
                SCOPED_TRACE(testing::Message() << "call " << index + 1 << ", result " << faultResult);
                int32_t nth = static_cast<int32_t>(index) + 1;
                Outcome failed = RunLoad(scenario, [nth, faultResult](MemoryFiles& files) {
                    files.planFault(StreamFault{StreamOp::Read, true, nth, faultResult});
                });
                bool examined = true;
                int32_t expected = ExpectedResult(clean.log[index].op, &examined);
                if (clean.log[index].op == StreamOp::Seek && faultResult == 0 && clean.log[index].argument == 0 &&
                    clean.log[index].origin == STREAM_ORIGIN_START) {
                    expected = FLT_OK;  // a seek to offset 0 that answers 0 has landed
                    examined = true;
                }
                EXPECT_EQ(failed.result, expected);
                if (!examined) {
                    EXPECT_EQ(failed.rows.size(), 5u);
                } else if (failed.result != FLT_OK) {
                    for (const DeliveredRow& row : failed.rows) EXPECT_LT(row.streamCalls, nth);
                }
                ExpectNothingHeld(failed);
            }
        }
    }
}

// A read that fails inside a page's data leaves the stream at no known
// sub-block: the load must not record a resume point found by passing over
// "the rest" from there, or describing the next page starts at a data byte
// and loses the pages after it. Page 1's data is longer than the stream's
// buffer, so that it is read in pieces; each read fails in turn, with
// nothing moved and with short counts.
TEST(LoadFaults, FailedDataReadLeavesNextPageFound) {
    const int width = 300, height = 200;
    Bytes first = PatternPixels(width, height, 16), second = PatternPixels(20, 10, 16);
    Bytes file = GifBuilder()
                     .header()
                     .screen(width, height, 16)
                     .colorTable(16)
                     .imageDescriptor(0, 0, width, height)
                     .imageData(4, LiteralCodeStream(4, first), 9)
                     .imageDescriptor(0, 0, 20, 10)
                     .imageData(4, LiteralCodeStream(4, second), 9)
                     .trailer()
                     .build();
    ASSERT_GT(file.size(), size_t{STREAM_BUFFER_BYTES});
    int32_t readsOfCleanLoad = 0;
    {
        MemoryFiles files;
        files.put("page.gif", file);
        HostFile host(files);
        ASSERT_EQ(host.describe(1), FLT_OK);
        HostBitmap bitmap(width, height, 8);
        PageLoad load(host, bitmap, true);
        files.clearLog();
        ASSERT_EQ(load.run(), FLT_OK);
        readsOfCleanLoad = files.count(StreamOp::Read);
    }
    ASSERT_GE(readsOfCleanLoad, 2);
    for (int32_t nth = 1; nth <= readsOfCleanLoad; ++nth) {
        for (int32_t faultResult : {-1, 0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << "read " << nth << ", result " << faultResult);
            MemoryFiles files;
            files.put("page.gif", file);
            HostFile host(files);
            ASSERT_EQ(host.describe(1), FLT_OK);
            HostBitmap bitmap(width, height, 8);
            PageLoad load(host, bitmap, true);
            files.planFault(StreamFault{StreamOp::Read, false, nth, faultResult});
            int32_t result = load.run();
            files.clearFaults();
            if (result == FLT_OK) continue;  // the read of the data's end, not examined
            EXPECT_EQ(result, FLT_ERR_READ);
            EXPECT_EQ(ResumeOffset(host), 0);
            EXPECT_EQ(host.describe(2), FLT_OK);
            EXPECT_EQ(host.info.pageNumber, 2);
            EXPECT_EQ(host.info.width, 20);
            EXPECT_EQ(host.info.height, 10);
        }
    }
}

TEST(LoadFaults, BitmapStorage) {
    const FaultScenario scenario = Scenarios()[1];
    ASSERT_FALSE(scenario.loadDirect);
    for (int32_t storageResult : {0, -3, 7}) {
        SCOPED_TRACE(storageResult);
        Outcome failed =
            RunLoad(scenario, [storageResult](MemoryFiles&) { PixkernFailBitmapStorage(1, storageResult); });
        EXPECT_EQ(failed.result, storageResult);
        EXPECT_TRUE(failed.rows.empty());
        EXPECT_EQ(failed.log.back().op, StreamOp::Close);
        ExpectNothingHeld(failed);
    }
}

}  // namespace
