// fltComment with every allocation and stream call failing in turn: the
// buffer stays untouched by every failure.
#include <gtest/gtest.h>

#include <vector>

#include "tests/robustness/fault_driver.h"
#include "tests/support/sample_files.h"

namespace {

// One request to fltComment: the file, the page asked for and the room offered. With lengthOnly
// the request carries a null buffer.
struct CommentCase {
    const char* name;
    Bytes file;
    int32_t page;
    uint32_t bufferSize;
    bool lengthOnly;
};

// Filler for the buffer, so that a byte written by a failing call shows.
const uint8_t UNTOUCHED = 0xA5;

// Both closures capture the case by value, so they own the file's bytes and stay usable after this
// function returns.
FaultCase CommentFaultCase(const CommentCase& comment) {
    FaultCase faultCase;
    faultCase.name = comment.name;
    // A success returns a length rather than FLT_OK, so the driver must take every result from 0
    // up as success.
    faultCase.lengthResult = true;
    faultCase.prepare = [comment](MemoryFiles& files) { files.put("page.gif", comment.file); };
    faultCase.call = [comment](MemoryFiles& files) {
        // A new buffer for each run keeps one run's output from hiding what the next one writes.
        std::vector<char> buffer(comment.bufferSize, static_cast<char>(UNTOUCHED));
        FileOptions options{};
        options.pageNumber = comment.page;
        CommentRequest request{};
        request.fileName = "page.gif";
        request.commentKind = COMMENT_KIND_TEXT;
        request.buffer = comment.lengthOnly ? nullptr : buffer.data();
        request.bufferSize = comment.bufferSize;
        request.threadSettings = files.settings();
        request.fileOptions = &options;
        CallOutcome outcome;
        outcome.result = fltComment(&request);
        // The whole buffer is kept, with the filler behind the comment, so comparing with the
        // clean run also catches writes past the comment's end.
        outcome.product.assign(buffer.begin(), buffer.end());
        // Negative results are the failures here; after one, every byte must still be filler.
        if (outcome.result < 0) {
            EXPECT_EQ(outcome.product, Bytes(comment.bufferSize, UNTOUCHED)) << "buffer written by a failure";
        }
        return outcome;
    };
    faultCase.accepts = UsualFaultResult;
    return faultCase;
}

TEST(FaultInjection, CommentReportsEveryFailureAndLeavesNothing) {
    // 300 characters in pieces of 100 make three sub-blocks, so faults also strike when part of
    // the comment has already been read.
    Bytes longComment = GifBuilder()
                            .header()
                            .screen(2, 2, 4)
                            .colorTable(4)
                            .comment(std::string(300, 'c'), 100)
                            .image(2, 2, RampPixels(4, 4), 2)
                            .trailer()
                            .build();
    std::vector<CommentCase> cases = {
        {"animation, page 3's comment", AnimationFile(), 3, 64, false},
        {"animation, page 2 inherits page 1's comment", AnimationFile(), 2, 4, false},
        {"animation, beyond the last page, length only", AnimationFile(), 9, 0, true},
        {"text and interlaced, no comment", TextAndInterlacedFile(), 2, 16, false},
        {"a comment of three sub-blocks", longComment, 1, 400, false},
    };
    FaultTally tally;
    for (const CommentCase& comment : cases) tally += DriveFaults(CommentFaultCase(comment));
    ReportTally("fltComment", tally, static_cast<int>(cases.size()));
    // With no allocation counted, the driver's allocation loop would never run and the test would
    // pass without trying one.
    EXPECT_GT(tally.allocations, 0);
}

}  // namespace
