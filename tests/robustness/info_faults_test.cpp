// fltInfo with every allocation and stream call failing in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/robustness/fault_driver.h"
#include "tests/support/fake_host.h"
#include "tests/support/sample_files.h"

namespace {

struct InfoCase {
    const char* name;
    Bytes file;
    uint32_t cacheFlags;
    bool useCache;
    std::vector<int32_t> pages;  // described in turn on one file's records
};

void Append(Bytes* product, const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    product->insert(product->end(), bytes, bytes + size);
}

FaultCase InfoFaultCase(const InfoCase& info) {
    FaultCase faultCase;
    faultCase.name = info.name;
    // Both lambdas hold their own copy of the case, so the returned FaultCase stays valid after
    // the argument is gone.
    faultCase.prepare = [info](MemoryFiles& files) { files.put("page.gif", info.file); };
    faultCase.call = [info](MemoryFiles& files) {
        CallOutcome outcome;
        HostFile file(files);
        file.cache.cacheFlags = info.cacheFlags;
        // One HostFile serves the whole list, so a later page meets whatever records the earlier
        // calls left: pages 1, 3, 2, 3 go forward, back and forward again on one cache.
        for (int32_t page : info.pages) {
            outcome.result = file.describe(page, info.useCache);
            // The first failure ends the list, and the product then holds only the pages described
            // before it.
            if (outcome.result != FLT_OK) break;
            // The whole record goes in as raw bytes, so that a difference in any of its fields
            // shows when products are compared.
            Append(&outcome.product, &file.info, sizeof(FileInfo));
            Append(&outcome.product, &file.cache.pageCount, sizeof(int32_t));
        }
        EXPECT_EQ(files.count(StreamOp::Open) + files.count(StreamOp::Close), 0) << "fltInfo opens nothing";
        return outcome;
    };
    faultCase.accepts = UsualFaultResult;
    return faultCase;
}

TEST(FaultInjection, InfoReportsEveryFailureAndLeavesNothing) {
    std::vector<InfoCase> cases = {
        {"animation, page 2 counted", AnimationFile(), CACHE_COUNT_PAGES, true, {2}},
        {"animation, pages 1, 3, 2, 3 on one cache", AnimationFile(), 0, true, {1, 3, 2, 3}},
        {"animation, beyond the last page", AnimationFile(), 0, true, {9}},
        {"text and interlaced, page 2 without cache", TextAndInterlacedFile(), 0, false, {2}},
        {"text and interlaced, both pages counted", TextAndInterlacedFile(), CACHE_COUNT_PAGES, true, {1, 2}},
    };
    FaultTally tally;
    for (const InfoCase& info : cases) tally += DriveFaults(InfoFaultCase(info));
    ReportTally("fltInfo", tally, static_cast<int>(cases.size()));
    // A run that reached no allocation or no stream call would prove nothing about failures, so
    // both totals must be above zero.
    EXPECT_GT(tally.allocations, 0);
    EXPECT_GT(tally.streamCalls, 0);
}

}  // namespace
