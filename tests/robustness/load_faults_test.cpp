// fltLoad with every allocation, stream call and bitmap storage request
// failing in turn: the right code, no row after the failure, no storage or
// access left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/robustness/fault_driver.h"
#include "tests/support/fake_host.h"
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
