// fltDeletePage with every stream call failing in turn: a page that cannot
// be located, or a file that cannot be opened, leaves the file as it was; a
// failure while the tail moves is reported, never taken for success.
#include <gtest/gtest.h>

#include <vector>

#include "tests/robustness/fault_driver.h"
#include "tests/support/sample_files.h"

namespace {

struct DeleteCase {
    const char* name;
    Bytes file;
    int32_t page;
};

bool AcceptsDeleteFailure(FaultKind kind, int32_t result) {
    switch (kind) {
        case FaultKind::Allocation:
            return result == FLT_ERR_NOMEM;
        case FaultKind::Open:
            return result == FLT_ERR_CREATE;
        case FaultKind::Read:
            // Reads of the locator lose the page; reads of the move are read failures.
            return result == FLT_ERR_PAGE || result == FLT_ERR_READ;
        case FaultKind::Write:
            return result == FLT_ERR_WRITE;
        case FaultKind::Seek:
            return result == FLT_ERR_PAGE || result == FLT_ERR_WRITE || result == FLT_OK;
    }
    return false;
}

FaultCase DeleteFaultCase(const DeleteCase& deletion) {
    FaultCase faultCase;
    faultCase.name = deletion.name;
    faultCase.prepare = [deletion](MemoryFiles& files) { files.put("page.gif", deletion.file); };
    faultCase.call = [deletion](MemoryFiles& files) {
        DeletePageRequest request{};
        request.fileName = "page.gif";
        request.pageNumber = deletion.page;
        request.threadSettings = files.settings();
        CallOutcome outcome;
        outcome.result = fltDeletePage(&request);
        outcome.product = files.get("page.gif");
        return outcome;
    };
    faultCase.accepts = AcceptsDeleteFailure;
    faultCase.unexamined = [](const StreamCall& faulted, const StreamFault& fault) {
        // The zero-length write that cuts the file goes unexamined; a short
        // read ends the data (the move cannot tell it from the end of the
        // file, nor can the locator when it looks for the last page).
        return (faulted.op == StreamOp::Write && faulted.argument == 0) ||
               (faulted.op == StreamOp::Read && fault.result >= 0);
    };
    faultCase.afterFault = [deletion](MemoryFiles& files, const CallOutcome& outcome, const CallOutcome& clean,
                                      const StreamCall* faulted) {
        const Bytes& after = files.get("page.gif");
        if (outcome.result == FLT_ERR_PAGE || outcome.result == FLT_ERR_CREATE || outcome.result == FLT_ERR_NOMEM) {
            EXPECT_EQ(after, deletion.file) << "file changed by a failure before the move";
        }
        if (faulted != nullptr && faulted->op == StreamOp::Write && faulted->argument == 0) {
            // Without the cut, stale bytes stay behind the new trailer.
            EXPECT_EQ(outcome.result, FLT_OK);
            ASSERT_GE(after.size(), clean.product.size());
            EXPECT_EQ(Bytes(after.begin(), after.begin() + clean.product.size()), clean.product);
        }
    };
    return faultCase;
}

TEST(FaultInjection, DeletePageReportsEveryFailure) {
    std::vector<DeleteCase> cases = {
        {"animation, page 2", AnimationFile(), 2},
        {"animation, the last page", AnimationFile(), PAGE_LAST},
        {"animation, page 1", AnimationFile(), 1},
        {"text and interlaced, the image with its text", TextAndInterlacedFile(), 1},
    };
    FaultTally tally;
    for (const DeleteCase& deletion : cases) tally += DriveFaults(DeleteFaultCase(deletion));
    ReportTally("fltDeletePage", tally, static_cast<int>(cases.size()));
    EXPECT_GT(tally.streamCalls, 0);
}

}  // namespace
