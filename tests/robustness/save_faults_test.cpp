// fltSave with every allocation and stream call failing in turn, into a new
// file and into the sample animation: releaseBitmap once and last after
// prepareBitmap, a file refused or not yet written to left as it was, and no
// failure in the middle of a move taken for success.
#include <gtest/gtest.h>

#include <vector>

#include "tests/robustness/fault_driver.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/sample_files.h"

namespace {

struct SaveCase {
    const char* name;
    bool existing;
    uint32_t saveFlags;
    uint32_t optionFlags;
    int32_t pageNumber;
};

// The result of a save whose page could not be moved to its place.
const int32_t PAGE_NOT_PLACED = 0;

bool AcceptsSaveFailure(FaultKind kind, int32_t result) {
    switch (kind) {
        case FaultKind::Allocation:
            return result == FLT_ERR_NOMEM;
        case FaultKind::Read:
            // A read of the append check refuses the file as no GIF; one of
            // the page locator loses the page to insert before or replace,
            // and the new page stays last (0).
            return result == FLT_ERR_READ || result == FLT_ERR_FORMAT || result == PAGE_NOT_PLACED;
        default:
            return UsualFaultResult(kind, result);
    }
}

FaultCase SaveFaultCase(const SaveCase& save) {
    FaultCase faultCase;
    faultCase.name = save.name;
    faultCase.prepare = [save](MemoryFiles& files) {
        if (save.existing) files.put("out.gif", AnimationFile());
    };
    faultCase.call = [save](MemoryFiles& files) {
        SaveHost host(files, 5, 3, RampPixels(15, 16), 4, 16);
        host.setComment("saved");
        host.request.saveFlags = save.saveFlags;
        host.options.optionFlags = save.optionFlags;
        host.options.pageNumber = save.pageNumber;
        CallOutcome outcome;
        outcome.result = host.save();
        if (files.has("out.gif")) outcome.product = files.get("out.gif");
        EXPECT_EQ(host.releaseProblem(), "");
        return outcome;
    };
    faultCase.accepts = AcceptsSaveFailure;
    faultCase.unexamined = [](const StreamCall& faulted, const StreamFault& fault) {
        // A target that does not open for reading and writing is made anew;
        // the zero-length write that cuts the file goes unexamined; a short
        // read while a gap closes is the end of the data.
        return faulted.op == StreamOp::Open || (faulted.op == StreamOp::Write && faulted.argument == 0) ||
               (faulted.op == StreamOp::Read && fault.result >= 0);
    };
    faultCase.afterFault = [save](MemoryFiles& files, const CallOutcome& outcome, const CallOutcome&,
                                  const StreamCall* faulted) {
        if (!save.existing) return;
        const Bytes& after = files.get("out.gif");
        if (outcome.result == FLT_ERR_FORMAT || outcome.result == FLT_ERR_BPP) {
            EXPECT_EQ(after, AnimationFile()) << "a refused file was changed";
        }
        // A short read that ended a move early has cut the file already.
        bool cutShort = faulted != nullptr && faulted->op == StreamOp::Read && faulted->result >= 0;
        if (outcome.result == PAGE_NOT_PLACED && !cutShort) {
            EXPECT_TRUE(WalksToTrailer(after)) << "a page left last, yet the file is broken";
        }
    };
    return faultCase;
}

TEST(FaultInjection, SaveReportsEveryFailureAndReleasesTheBitmapLast) {
    std::vector<SaveCase> cases = {
        {"new file", false, 0, OPT_GLOBAL_PALETTE | OPT_LOOP | OPT_INTERLACE, 1},
        {"appended to the animation", true, SAVE_APPEND, 0, 4},
        {"inserted at page 1", true, 0, OPT_INSERT_PAGE, 1},
        {"in place of page 2", true, 0, OPT_REPLACE_PAGE, 2},
    };
    FaultTally tally;
    for (const SaveCase& save : cases) tally += DriveFaults(SaveFaultCase(save));
    ReportTally("fltSave", tally, static_cast<int>(cases.size()));
    EXPECT_GT(tally.allocations, 0);
}

}  // namespace
