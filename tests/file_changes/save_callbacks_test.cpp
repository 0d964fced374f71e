// fltSave and the host's three callbacks: their arguments, their order, the
// flags the prepare callback leaves, and the release that comes last.
#include <gtest/gtest.h>

#include "frame/kernel_library.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/gif_reading.h"
#include "tests/support/paged_gif.h"
#include "tests/support/sample_files.h"

namespace {

bool EndsTheFile(const Bytes& bytes) {
    return bytes.size() >= 2 && bytes[bytes.size() - 2] == 0x00 && bytes.back() == 0x3B;
}

}  // namespace

TEST(SaveCallbacks, PrepareThenEveryRowThenReleaseLast) {
    MemoryFiles files;
    SaveHost host(files, 4, 3, Bytes(12, 2), 2, 4);
    host.request.saveFlags = 0x100;
    ASSERT_EQ(host.save(), FLT_OK);
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_EQ(host.calls[0].kind, SaveCallback::PREPARE);
    EXPECT_EQ(host.calls[0].saveFlags, 0x100u);
    EXPECT_EQ(host.fetchedRows(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(host.releaseProblem(), "");
    EXPECT_TRUE(host.calls.back().fourthIsNull);
}

// The flags the prepare callback leaves are stored back, whatever its
// result, and are what fetchRow gets and what decides on SAVE_APPEND.
TEST(SaveCallbacks, FlagsLeftByPrepareAreStoredAndDecideAppending) {
    PagedGif gif = ThreeImageGif();
    for (bool prepareAppends : {true, false}) {
        MemoryFiles files;
        files.put("out.gif", gif.build());
        SaveHost host(files, 1, 1, {3}, 2, 4);
        host.request.saveFlags = prepareAppends ? 0x1 : SAVE_APPEND | 0x1;
        host.prepareSetsFlags = true;
        host.flagsAfterPrepare = prepareAppends ? SAVE_APPEND | 0x80 : 0x80;
        ASSERT_EQ(host.save(), FLT_OK);
        EXPECT_EQ(host.request.saveFlags, host.flagsAfterPrepare);
        EXPECT_EQ(host.calls[1].saveFlags, host.flagsAfterPrepare);  // the fetch
        ReadGif read = ReadGifFile(files.get("out.gif"));
        ASSERT_TRUE(read.parsed) << read.failure;
        EXPECT_EQ(read.images.size(), prepareAppends ? 4u : 1u);
    }
    MemoryFiles files;
    SaveHost host(files, 1, 1, {0}, 1);
    host.prepareResult = 0;
    host.prepareSetsFlags = true;
    host.flagsAfterPrepare = 0x1234;
    EXPECT_EQ(host.save(), 0);
    EXPECT_EQ(host.request.saveFlags, 0x1234u);
}

TEST(SaveCallbacks, AFailedPrepareIsReturnedAndReleasedWithANullRowBuffer) {
    const int32_t results[] = {0, -1, -27, -1000};
    for (int32_t result : results) {
        MemoryFiles files;
        SaveHost host(files, 1, 1, {0}, 1);
        host.prepareResult = result;
        EXPECT_EQ(host.save(), result);
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.releaseProblem(), "");
        EXPECT_TRUE(host.calls.back().fourthPointsToNull);
        EXPECT_TRUE(files.log().empty());
    }
    MemoryFiles files;
    SaveHost host(files, 1, 1, {0}, 1);
    host.prepareResult = 7;  // any result of 1 or more is success
    EXPECT_EQ(host.save(), FLT_OK);
    EXPECT_TRUE(host.calls.back().fourthIsNull);
}

TEST(SaveCallbacks, AFailedFetchIsReturnedAndTheFileStillEnds) {
    for (int32_t failing = 0; failing < 3; ++failing) {
        const int32_t results[] = {0, 2, -55};
        for (int32_t result : results) {
            MemoryFiles files;
            files.put("out.gif", ThreeImageGif().build());
            Bytes before = files.get("out.gif");
            SaveHost host(files, 2, 3, Bytes(6, 1), 2, 4);
            host.options.optionFlags = OPT_INSERT_PAGE;  // no placement after a failed fetch
            host.options.pageNumber = 1;
            host.failFetch = failing;
            host.fetchResult = result;
            EXPECT_EQ(host.save(), result);
            EXPECT_EQ(host.fetchedRows().size(), static_cast<size_t>(failing + 1));
            const Bytes& after = files.get("out.gif");
            EXPECT_TRUE(EndsTheFile(after));
            EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, after.begin()));  // the page is last
            EXPECT_EQ(host.releaseProblem(), "");
        }
    }
}

// A bitmap whose size a GIF page cannot take, or a prepare callback that
// hands out no bitmap, fails before anything is opened.
TEST(SaveCallbacks, BitmapsOfNoSavableSizeFailBeforeAnythingIsOpened) {
    struct Case {
        const char* what;
        bool prepared;
        int32_t width;
        int32_t height;
    } cases[] = {{"width 0", false, 0, 2},
                 {"height 0", false, 2, 0},
                 {"width -1", false, -1, 2},
                 {"width 65536", false, 65536, 2},
                 {"height 70000", false, 2, 70000},
                 {"prepared width 0", true, 0, 2},
                 {"prepared height -5", true, 2, -5},
                 {"prepared width 65536", true, 65536, 2}};
    for (const Case& c : cases) {
        MemoryFiles files;
        SaveHost host(files, 2, 2, Bytes(4, 1), 2, 4);
        BitmapDescriptor& bitmap = c.prepared ? host.prepared.descriptor : host.bitmap.descriptor;
        bitmap.width = c.width;
        bitmap.height = c.height;
        EXPECT_EQ(host.save(), FLT_ERR_PARAM) << c.what;
        EXPECT_TRUE(files.log().empty()) << c.what;
        EXPECT_EQ(host.releaseProblem(), "") << c.what;
        EXPECT_TRUE(host.fetchedRows().empty()) << c.what;
    }
    MemoryFiles files;
    SaveHost host(files, 2, 2, Bytes(4, 1), 2, 4);
    host.prepareGivesNoBitmap = true;
    EXPECT_EQ(host.save(), FLT_ERR_PARAM);
    EXPECT_TRUE(files.log().empty());
    EXPECT_EQ(host.releaseProblem(), "");
    EXPECT_EQ(files.has("out.gif"), false);
    // The largest page a GIF holds goes through.
    MemoryFiles wide;
    SaveHost widest(wide, 65535, 1, Bytes(65535, 1), 1, 2);
    EXPECT_EQ(widest.save(), FLT_OK);
    ReadGif read = ReadGifFile(wide.get("out.gif"));
    ASSERT_TRUE(read.parsed) << read.failure;
    EXPECT_EQ(read.images[0].width(), 65535);
    EXPECT_TRUE(read.images[0].pixels == Bytes(65535, 1));
}

// The rows and their pixels come from the saved bitmap, the image
// descriptor's size from the prepared one: a prepared bitmap of another size
// would give data of more or fewer pixels than the descriptor says (a page
// no reader decodes, or one garbled), so it fails before anything is opened.
TEST(SaveCallbacks, APreparedBitmapOfAnotherSizeFailsBeforeAnythingIsOpened) {
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
    } cases[] = {{"narrower", 8, 2}, {"wider", 65, 2}, {"shorter", 64, 1}, {"taller", 64, 3}};
    for (const Case& c : cases) {
        MemoryFiles files;
        files.put("out.gif", AnimationFile());
        SaveHost host(files, 64, 2, Bytes(128, 1), 4, 16);  // the animation's table bits
        host.request.saveFlags = SAVE_APPEND;
        BitmapDescriptor& prepared = host.prepared.descriptor;
        prepared.width = c.width;
        prepared.height = c.height;
        prepared.bytesPerLine = BytesPerLine(c.width, 1, c.width, prepared.bitsPerPixel);
        EXPECT_EQ(host.save(), FLT_ERR_PARAM) << c.what;
        EXPECT_TRUE(files.log().empty()) << c.what;
        EXPECT_TRUE(host.fetchedRows().empty()) << c.what;
        EXPECT_EQ(host.releaseProblem(), "") << c.what;
        EXPECT_EQ(files.get("out.gif"), AnimationFile()) << c.what;
    }
}

TEST(SaveCallbacks, ANullOptionsRecordIsRefused) {
    MemoryFiles files;
    SaveHost host(files, 1, 1, {0}, 1);
    host.request.options = nullptr;
    EXPECT_EQ(host.save(), FLT_ERR_PARAM);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(files.log().empty());
}

// The two bytes that end the file are checked once the rows are all in; a
// failed row keeps its own result.
TEST(SaveCallbacks, AFailedEndOfTheFileIsAWriteFailureUnlessARowFailedFirst) {
    for (bool rowFails : {false, true}) {
        MemoryFiles clean;
        SaveHost first(clean, 3, 3, Bytes(9, 1), 2, 4);
        first.failFetch = rowFails ? 2 : -1;
        first.fetchResult = -44;
        first.save();
        int32_t writes = clean.count(StreamOp::Write);
        // The last write ends the file with 00 3B.
        const StreamCall& last = clean.log()[clean.log().size() - 2];
        ASSERT_EQ(last.op, StreamOp::Write);
        ASSERT_EQ(last.position + last.argument, static_cast<int32_t>(clean.get("out.gif").size()));
        for (int32_t faultResult : {-1, 0, 1}) {
            MemoryFiles files;
            SaveHost host(files, 3, 3, Bytes(9, 1), 2, 4);
            host.failFetch = rowFails ? 2 : -1;
            host.fetchResult = -44;
            files.planFault(StreamFault{StreamOp::Write, false, writes, faultResult});
            EXPECT_EQ(host.save(), rowFails ? -44 : FLT_ERR_WRITE) << faultResult;
            EXPECT_EQ(host.releaseProblem(), "");
        }
    }
}

// The existing file is opened for reading and writing, a new one created
// readable; a new file is written from its start without a seek.
TEST(SaveCallbacks, TheTargetIsOpenedAsItIsUsed) {
    struct Opening {
        int32_t mode;
        int32_t permission;
        bool operator==(const Opening& other) const { return mode == other.mode && permission == other.permission; }
    };
    const Opening existing{STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE};
    const Opening created{STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE, STREAM_PERMIT_READ};
    struct Case {
        const char* what;
        bool fileThere;
        int32_t pageNumber;
        std::vector<Opening> opens;
    } cases[] = {
        {"page 1: a new file", true, 1, {created}},
        {"page 2 of a file that is there", true, 2, {existing}},
        {"page 2 of a file that is not", false, 2, {existing, created}},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        if (c.fileThere) files.put("out.gif", ThreeImageGif().build());
        SaveHost host(files, 1, 1, {1}, 2, 4);
        host.options.pageNumber = c.pageNumber;
        ASSERT_EQ(host.save(), FLT_OK) << c.what;
        std::vector<Opening> opens;
        for (const StreamCall& call : files.log()) {
            if (call.op != StreamOp::Open) continue;
            opens.push_back(Opening{call.argument, call.origin});
            EXPECT_EQ(call.name, "out.gif");
        }
        EXPECT_TRUE(opens == c.opens) << c.what;
        if (c.opens.back() == created) {
            EXPECT_EQ(files.count(StreamOp::Seek), 0) << c.what;
        }
        EXPECT_EQ(files.count(StreamOp::Close), static_cast<int32_t>(c.opens.size()) - (c.fileThere ? 0 : 1));
    }
}
