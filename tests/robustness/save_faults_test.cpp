// fltSave with every allocation, stream call and host callback failing in
// turn: the code that says so, nothing leaked, every stream closed,
// releaseBitmap once and last after prepareBitmap, a file refused or not yet
// written to left as it was, and no failure in the middle of a move taken
// for success. First through the fault driver, into a new file and into the
// sample animation; then for a new file, an append, an insert and a replace
// of a three-page file, with the calls counted.
#include <gtest/gtest.h>

#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/robustness/fault_driver.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/gif_reading.h"
#include "tests/support/paged_gif.h"
#include "tests/support/sample_files.h"

namespace {

struct SaveCase {
    const char* name;
    bool existing;
    uint32_t saveFlags;
    uint32_t optionFlags;
    int32_t pageNumber;
};

bool AcceptsSaveFailure(FaultKind kind, int32_t result) {
    switch (kind) {
        case FaultKind::Allocation:
            return result == FLT_ERR_NOMEM;
        case FaultKind::Read:
            // A read of the append check refuses the file as no GIF; one of
            // the page locator loses the page to insert before or replace,
            // and the new page stays last (0).
            return result == FLT_ERR_READ || result == FLT_ERR_FORMAT || result == FLT_PAGE_NOT_PLACED;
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
        if (outcome.result == FLT_PAGE_NOT_PLACED && !cutShort) {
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

// Each scenario with every failure point in turn, the calls counted.
namespace {

struct SaveScenario {
    const char* name;
    bool existing;
    uint32_t optionFlags;
    int32_t pageNumber;
};

const SaveScenario SAVE_SCENARIOS[] = {
    {"new file", false, OPT_GLOBAL_PALETTE | OPT_LOOP, 1},
    {"append", true, 0, 4},
    {"insert at 1", true, OPT_INSERT_PAGE, 1},
    {"replace 2", true, OPT_REPLACE_PAGE, 2},
};

// Three pages, the middle one large enough that moves take several pieces.
Bytes ExistingFile() {
    PagedGif gif = ThreeImageGif();
    gif.pages[1] = ImagePage(2, 40, 40, 20);
    return gif.build();
}

Bytes PagePixels() {
    Bytes pixels;
    for (int i = 0; i < 30 * 20; ++i) pixels.push_back(static_cast<uint8_t>((i * 7 + i / 13) % 4));
    return pixels;
}

struct SaveRun {
    int32_t result = 0;
    int32_t allocations = 0;
    Bytes file;
    std::string releaseProblem;
    int32_t fetches = 0;
    int32_t openStreams = 0;
};

// One save of the case; arm sets up the fault just before fltSave.
SaveRun RunSave(const SaveScenario& c, MemoryFiles& files, const std::function<void(SaveHost&)>& arm) {
    if (c.existing) files.put("out.gif", ExistingFile());
    SaveHost host(files, 30, 20, PagePixels(), 2, 4);
    host.setComment("a page");
    host.options.optionFlags = c.optionFlags;
    host.options.pageNumber = c.pageNumber;
    for (int i = 0; i < 4; ++i) host.options.palette[i] = host.paletteInfo.palette[i];
    SettleThreadSettings();
    arm(host);
    SaveRun run;
    run.result = host.save();
    run.allocations = PixkernAllocationCount();
    PixkernFailAllocation(0);
    files.clearFaults();
    run.file = files.has("out.gif") ? files.get("out.gif") : Bytes();
    run.releaseProblem = host.releaseProblem();
    run.fetches = static_cast<int32_t>(host.fetchedRows().size());
    run.openStreams = files.openHandles();
    return run;
}

// The position in the log of the call that failed, or -1.
int32_t FailedCallIndex(const MemoryFiles& files, StreamOp op, int32_t nth) {
    int32_t seen = 0;
    for (size_t i = 0; i < files.log().size(); ++i) {
        if (files.log()[i].op == op && ++seen == nth) return static_cast<int32_t>(i);
    }
    return -1;
}

bool WritesBefore(const MemoryFiles& files, int32_t index) {
    for (int32_t i = 0; i < index || (index < 0 && i < static_cast<int32_t>(files.log().size())); ++i) {
        if (files.log()[i].op == StreamOp::Write) return true;
    }
    return false;
}

bool OneOf(int32_t result, std::initializer_list<int32_t> codes) {
    return std::find(codes.begin(), codes.end(), result) != codes.end();
}

}  // namespace

TEST(SaveFaults, EveryAllocationFailingInTurn) {
    for (const SaveScenario& c : SAVE_SCENARIOS) {
        MemoryFiles cleanFiles;
        SaveRun clean = RunSave(c, cleanFiles, [](SaveHost&) { PixkernFailAllocation(0); });
        int32_t allocations = clean.allocations;
        ASSERT_EQ(clean.result, FLT_OK) << c.name;
        ASSERT_GE(allocations, 3) << c.name;
        for (int32_t nth = 1; nth <= allocations; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(nth));
            MemoryFiles files;
            SaveRun run = RunSave(c, files, [nth](SaveHost&) { PixkernFailAllocation(nth); });
            EXPECT_EQ(run.result, FLT_ERR_NOMEM);
            EXPECT_EQ(run.releaseProblem, "");
            EXPECT_EQ(run.openStreams, 0);
            if (c.existing && !WritesBefore(files, -1)) {
                EXPECT_EQ(run.file, ExistingFile());
            }
        }
    }
}

TEST(SaveFaults, EveryStreamCallFailingInTurn) {
    struct Mode {
        StreamOp op;
        int32_t result;
    } modes[] = {{StreamOp::Open, -1},  {StreamOp::Read, -1}, {StreamOp::Read, 0},  {StreamOp::Read, 1},
                 {StreamOp::Write, -1}, {StreamOp::Write, 0}, {StreamOp::Write, 1}, {StreamOp::Seek, -1}};
    int32_t runs = 0;
    for (const SaveScenario& c : SAVE_SCENARIOS) {
        MemoryFiles cleanFiles;
        SaveRun clean = RunSave(c, cleanFiles, [](SaveHost&) {});
        ASSERT_EQ(clean.result, FLT_OK) << c.name;
        for (const Mode& mode : modes) {
            for (int32_t nth = 1; nth <= cleanFiles.count(mode.op); ++nth) {
                SCOPED_TRACE(std::string(c.name) + ", call " + std::to_string(static_cast<int>(mode.op)) + " #" +
                             std::to_string(nth) + " gives " + std::to_string(mode.result));
                MemoryFiles files;
                SaveRun run = RunSave(c, files, [&](SaveHost&) {
                    files.planFault(StreamFault{mode.op, false, nth, mode.result});
                });
                ++runs;
                EXPECT_EQ(run.releaseProblem, "");
                EXPECT_EQ(run.openStreams, 0);
                int32_t index = FailedCallIndex(files, mode.op, nth);
                ASSERT_GE(index, 0);
                const StreamCall& failed = files.log()[index];
                SCOPED_TRACE("the call: argument " + std::to_string(failed.argument) + ", origin " +
                             std::to_string(failed.origin) + ", at " + std::to_string(failed.position) +
                             ", result " + std::to_string(run.result));
                // The cut at the end of a closed gap is not examined: what a
                // callback makes of a count of 0 is its own matter.
                if (mode.op == StreamOp::Write && failed.argument == 0) {
                    EXPECT_EQ(run.result, FLT_OK);
                    continue;
                }
                bool harmless = mode.result >= 0 && failed.argument <= mode.result;
                if (harmless) {
                    EXPECT_EQ(run.result, FLT_OK);
                    EXPECT_EQ(run.file, clean.file);
                    continue;
                }
                // A short write leaves what it managed.
                bool untouched =
                    c.existing && !WritesBefore(files, index) && !(mode.op == StreamOp::Write && mode.result > 0);
                switch (mode.op) {
                    case StreamOp::Open:
                        // An existing file that cannot be opened for reading
                        // and writing is created anew, and holds no page 2 to
                        // replace.
                        if (failed.argument == STREAM_MODE_READ_WRITE) {
                            EXPECT_TRUE(OneOf(run.result, {FLT_OK, 0})) << run.result;
                            EXPECT_EQ(ReadGifFile(run.file).images.size(), 1u);
                        } else {
                            EXPECT_EQ(run.result, FLT_ERR_CREATE);
                        }
                        untouched = false;
                        break;
                    case StreamOp::Read:
                        // Closing a gap, a short read is the end of the data;
                        // a read of nothing where the trailer stands is the
                        // end of the file, as the trailer is.
                        if (mode.result >= 0 && failed.argument == 1024 && run.result == FLT_OK) {
                            untouched = false;
                            break;
                        }
                        if (run.result == FLT_OK) {
                            EXPECT_EQ(run.file, clean.file);
                            break;
                        }
                        EXPECT_TRUE(OneOf(run.result, {FLT_ERR_FORMAT, FLT_ERR_READ, 0})) << run.result;
                        break;
                    case StreamOp::Write:
                        EXPECT_EQ(run.result, FLT_ERR_WRITE);
                        break;
                    case StreamOp::Seek:
                        EXPECT_TRUE(OneOf(run.result, {FLT_ERR_FORMAT, FLT_ERR_READ, FLT_ERR_WRITE, 0}))
                            << run.result;
                        break;
                    case StreamOp::Close:
                        break;
                }
                if (untouched) {
                    EXPECT_EQ(run.file, ExistingFile());
                }
            }
        }
    }
    std::printf("fltSave: %d faulted stream calls over %zu cases\n", runs, std::size(SAVE_SCENARIOS));
}

TEST(SaveFaults, EveryHostCallbackFailingInTurn) {
    for (const SaveScenario& c : SAVE_SCENARIOS) {
        MemoryFiles cleanFiles;
        SaveRun clean = RunSave(c, cleanFiles, [](SaveHost&) {});
        ASSERT_EQ(clean.result, FLT_OK) << c.name;
        for (int32_t result : {0, -1, -400}) {
            MemoryFiles files;
            SaveRun run = RunSave(c, files, [result](SaveHost& host) { host.prepareResult = result; });
            EXPECT_EQ(run.result, result) << c.name;
            EXPECT_EQ(run.releaseProblem, "") << c.name;
            EXPECT_EQ(run.fetches, 0) << c.name;
            EXPECT_TRUE(files.log().empty()) << c.name;
        }
        for (int32_t nth = 0; nth < clean.fetches; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", fetch " + std::to_string(nth));
            MemoryFiles files;
            SaveRun run = RunSave(c, files, [nth](SaveHost& host) {
                host.failFetch = nth;
                host.fetchResult = -3;
            });
            EXPECT_EQ(run.result, -3);
            EXPECT_EQ(run.releaseProblem, "");
            EXPECT_EQ(run.fetches, nth + 1);
            // The page stays where it was written, the file ended after it.
            ASSERT_GE(run.file.size(), 2u);
            EXPECT_EQ(run.file[run.file.size() - 2], 0x00);
            EXPECT_EQ(run.file.back(), 0x3B);
            if (c.existing) {
                Bytes existing = ExistingFile();
                EXPECT_TRUE(std::equal(existing.begin(), existing.end() - 1, run.file.begin()));
            }
        }
    }
}
