#include <gtest/gtest.h>

#include <cstdio>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/memory_streams.h"
#include "tests/support/paged_gif.h"
#include "tests/support/temp_files.h"

namespace {

const int32_t MOVE_PIECE = 1024;

struct Deletion {
    explicit Deletion(MemoryFiles& files, const char* name = "f.gif") {
        request.fileName = name;
        request.threadSettings = files.settings();
    }
    int32_t run(int32_t page) {
        request.pageNumber = page;
        return fltDeletePage(&request);
    }
    DeletePageRequest request{};
};

// Three pages behind a looping extension; a plain-text extension in front of
// image 2 and a comment after image 3.
PagedGif MixedGif() {
    PagedGif gif = ThreeImageGif();
    gif.pages[1] = GifBuilder().plainText(0, 0, 8, 8, 8, 8, 1, 0, "text").bytes(gif.pages[1]).build();
    gif.end = GifBuilder().comment("after").trailer().build();
    return gif;
}

}  // namespace

TEST(PageDeletion, RemovesTheLocatedRangeAndShortensTheFile) {
    PagedGif gif = MixedGif();
    PagedGif commentKept = gif;
    Bytes trailer = {0x3B};
    struct Case {
        int32_t page;
        Bytes expected;
    } cases[] = {
        {1, gif.withPages({1, 2})},  // the looping extension stays; page 1's control extension goes
        {2, gif.withPages({0, 2})},  // the plain-text extension goes with image 2
        {3, gif.withPages({0, 1})},  // by its number the last page leaves the comment
        {PAGE_LAST,
         [&] {  // as the last page it takes the comment along
             PagedGif without = gif;
             without.end = trailer;
             return without.withPages({0, 1});
         }()},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        files.put("f.gif", gif.build());
        EXPECT_EQ(Deletion(files).run(c.page), FLT_OK) << "page " << c.page;
        EXPECT_EQ(files.get("f.gif"), c.expected) << "page " << c.page;
        EXPECT_EQ(files.openHandles(), 0);
    }
}

TEST(PageDeletion, MissingPagesAndUnopenableFilesLeaveTheFileAlone) {
    Bytes bytes = MixedGif().build();
    const int32_t missingPages[] = {0, 4, -2};
    for (int32_t page : missingPages) {
        MemoryFiles files;
        files.put("f.gif", bytes);
        EXPECT_EQ(Deletion(files).run(page), FLT_ERR_PAGE) << "page " << page;
        EXPECT_EQ(files.get("f.gif"), bytes);
        EXPECT_EQ(files.count(StreamOp::Write), 0);
        EXPECT_EQ(files.openHandles(), 0);
    }
    MemoryFiles files;
    files.put("f.gif", bytes, true);
    EXPECT_EQ(Deletion(files).run(1), FLT_ERR_CREATE);
    EXPECT_EQ(Deletion(files, "absent.gif").run(1), FLT_ERR_CREATE);
    EXPECT_EQ(files.get("f.gif"), bytes);
    EXPECT_FALSE(files.has("absent.gif"));
}

TEST(PageDeletion, LastPageOfAFileWithoutTrailerAndOfAOneImageFile) {
    PagedGif gif = ThreeImageGif();
    gif.pages.pop_back();
    gif.end = {};
    MemoryFiles files;
    files.put("f.gif", gif.build());
    EXPECT_EQ(Deletion(files).run(3), FLT_ERR_PAGE);
    EXPECT_EQ(Deletion(files).run(PAGE_LAST), FLT_OK);  // image 2, up to the last byte of the file
    EXPECT_EQ(files.get("f.gif"), gif.withPages({0}));
    gif.end = {0x3B};
    files.put("f.gif", gif.withPages({0}));
    EXPECT_EQ(Deletion(files).run(PAGE_LAST), FLT_OK);
    EXPECT_EQ(files.get("f.gif"), gif.withPages({}));  // header, table, looping extension, trailer
}

TEST(PageDeletion, WithoutCuttingTheRemovedLengthStaysBehindTheTrailer) {
    PagedGif gif = ThreeImageGif();
    MemoryFiles files;
    files.cutAtZeroWrite = false;
    Bytes bytes = gif.build();
    files.put("f.gif", bytes);
    EXPECT_EQ(Deletion(files).run(2), FLT_OK);
    Bytes expected = gif.withPages({0, 2});
    expected.insert(expected.end(), bytes.end() - gif.pages[1].size(), bytes.end());
    EXPECT_EQ(files.get("f.gif"), expected);
}

// The locator takes positions from seeks. One that fails with -1 once made a
// range from -1 and moved the whole file down over its header.
TEST(PageDeletion, AFailedPositionSeekLeavesTheFileUntouched) {
    Bytes bytes = ThreeImageGif().build();
    const int32_t pages[] = {1, 2, PAGE_LAST};
    for (int32_t page : pages) {
        MemoryFiles clean;
        clean.put("f.gif", bytes);
        ASSERT_EQ(Deletion(clean).run(page), FLT_OK);
        int32_t nth = 0;
        for (const StreamCall& call : clean.log()) {
            if (call.op != StreamOp::Seek) continue;
            ++nth;
            bool positionQuery = call.origin == STREAM_ORIGIN_CURRENT && call.argument <= 0;
            if (!positionQuery) continue;
            MemoryFiles files;
            files.put("f.gif", bytes);
            files.planFault(StreamFault{StreamOp::Seek, false, nth, -1});
            EXPECT_EQ(Deletion(files).run(page), FLT_ERR_PAGE) << "page " << page << ", seek " << nth;
            EXPECT_EQ(files.get("f.gif"), bytes) << "page " << page << ", seek " << nth;
        }
    }
}

// Every stream call failing in turn, outright or short (reads and writes). Before the move
// writes anything the file is as it was; once it has, the result is never
// success unless the failure was the end of the data or the cut.
TEST(PageDeletion, EveryStreamFailureGivesItsCode) {
    PagedGif gif = ThreeImageGif();
    gif.pages[2] = ImagePage(3, 40, 40);  // a tail of more than one move buffer
    Bytes bytes = gif.build();
    const int32_t pages[] = {1, PAGE_LAST};
    const StreamOp ops[] = {StreamOp::Open, StreamOp::Read, StreamOp::Write, StreamOp::Seek};
    const int32_t faultResults[] = {-1, 0};
    for (int32_t page : pages) {
        for (StreamOp op : ops) {
            for (int32_t faultResult : faultResults) {
                if (op == StreamOp::Seek && faultResult == 0) continue;  // a position, not a failure
                for (int32_t nth = 1;; ++nth) {
                    MemoryFiles files;
                    files.put("f.gif", bytes);
                    files.planFault(StreamFault{op, false, nth, faultResult});
                    int32_t blocks = PixkernLiveBlocks();
                    int32_t result = Deletion(files).run(page);
                    if (files.count(op) < nth) break;
                    std::string what = "page " + std::to_string(page) + ", call " +
                                       std::to_string(static_cast<int>(op)) + " #" + std::to_string(nth) +
                                       " gives " + std::to_string(faultResult);
                    EXPECT_EQ(files.openHandles(), 0) << what;
                    EXPECT_EQ(PixkernLiveBlocks(), blocks) << what;
                    const StreamCall* failed = nullptr;
                    int32_t seen = 0;
                    for (const StreamCall& call : files.log()) {
                        if (call.op == op && ++seen == nth) failed = &call;
                    }
                    bool wroteBefore = false;
                    for (const StreamCall& call : files.log()) {
                        if (&call == failed) break;
                        if (call.op == StreamOp::Write) wroteBefore = true;
                    }
                    // A short read of the move is taken for the end of the
                    // data, an empty one where a block should start for the
                    // end of the file; the cut is not examined.
                    bool endOfData = op == StreamOp::Read && faultResult >= 0 && failed->argument == MOVE_PIECE;
                    bool endOfFile = op == StreamOp::Read && faultResult == 0 && failed->argument == 1;
                    bool theCut = op == StreamOp::Write && failed->argument == 0;
                    if (endOfData || endOfFile || theCut) continue;
                    if (!wroteBefore) {
                        EXPECT_NE(result, FLT_OK) << what;
                        EXPECT_EQ(files.get("f.gif"), bytes) << what;
                        continue;
                    }
                    EXPECT_EQ(result, op == StreamOp::Read ? FLT_ERR_READ : FLT_ERR_WRITE) << what;
                }
            }
        }
    }
}

TEST(PageDeletion, RealFilesThroughTheDefaultStreams) {
    TempDirectory directory;
    PagedGif gif = MixedGif();
    std::string path = directory.path("three.gif");
    WriteFileBytes(path, gif.build());
    EXPECT_EQ(DeletePageOfFile(path, 2), FLT_OK);
    EXPECT_EQ(ReadFileBytes(path), gif.withPages({0, 2}));  // shorter: the default streams cut
    EXPECT_EQ(DeletePageOfFile(path, 5), FLT_ERR_PAGE);
    EXPECT_EQ(ReadFileBytes(path), gif.withPages({0, 2}));
    EXPECT_EQ(DeletePageOfFile(directory.path("absent.gif"), 1), FLT_ERR_CREATE);
}

TEST(PageDeletion, ARealReadOnlyFileCannotBeChanged) {
    TempDirectory directory;
    std::string path = directory.path("three.gif");
    Bytes bytes = ThreeImageGif().build();
    WriteFileBytes(path, bytes);
    MakeReadOnly(path);
    std::FILE* probe = std::fopen(path.c_str(), "r+b");
    if (probe != nullptr) {
        std::fclose(probe);
        GTEST_SKIP() << "a read-only file stays writable for this user (root): that case is left out";
    }
    EXPECT_EQ(DeletePageOfFile(path, 1), FLT_ERR_CREATE);
    EXPECT_EQ(ReadFileBytes(path), bytes);
}
