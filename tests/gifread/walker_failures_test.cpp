// fltInfo on streams that break: every failure gives its code, frees the parse
// state, leaves the cache without one and writes no FileInfo.
#include <string>
#include <vector>

#include "tests/gifread/info_checks.h"
#include "tests/support/gif_builder.h"
#include "tests/support/sample_files.h"

namespace {

// Signature, screen descriptor and a table of 4 colours: 6 + 7 + 12 = 25 bytes. No page follows,
// so that a case can append the block that breaks.
GifBuilder Head() {
    GifBuilder gif;
    gif.header().screen(4, 4, 4).colorTable(4);
    return gif;
}

// Drops bytes from the end. dropped must not exceed the built size, because the unsigned
// subtraction would wrap to a huge length.
Bytes Cut(const GifBuilder& gif, size_t dropped) {
    Bytes bytes = gif.build();
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

Bytes Page() { return GifBuilder().image(2, 2, Bytes(4, 1), 2).build(); }

struct FailureCase {
    std::string name;
    Bytes gif;
    int32_t page;
    int32_t expected;
    uint32_t cacheFlags = 0;
};

std::vector<FailureCase> FailureCases() {
    GifBuilder loop = Head();
    loop.application("NETSCAPE2.0", Bytes{1, 0, 0});
    GifBuilder text = Head();
    text.plainText(0, 0, 8, 8, 8, 8, 1, 0, "x");
    // Where the damage lies in or after page 1's data, a case asks for page 2, because a walk to
    // page 1 would stop before meeting it. Cuts count from the end: the loop extension ends in 03
    // 01 00 00 00, so dropping 5 removes the sub-block's size byte and dropping 2 leaves 2 of its
    // 3 bytes. The last case is the exception: it asks for page 1, which is whole, so the failure
    // can come only from the counting pass.
    return {
        {"empty stream", Bytes{}, 1, FLT_ERR_READ},
        {"header cut at 12 bytes", Cut(GifBuilder().header().screen(4, 4), 1), 1, FLT_ERR_READ},
        {"not GIF", GifBuilder().signature("GIX89a").screen(1, 1).bytes(Page()).trailer().build(), 1,
         FLT_ERR_FORMAT},
        {"global table cut", Cut(Head(), 1), 1, FLT_ERR_READ},
        {"no introducer before the page asked", Head().bytes(Page()).build(), 2, FLT_ERR_READ},
        {"unknown introducer", Head().bytes(Page()).byte(0x99).build(), 2, FLT_ERR_FORMAT},
        {"image descriptor cut", Cut(Head().imageDescriptor(0, 0, 2, 2), 1), 1, FLT_ERR_READ},
        {"extension label cut", Head().byte(0x21).build(), 1, FLT_ERR_READ},
        {"plain-text size byte cut", Head().byte(0x21).byte(0x01).build(), 1, FLT_ERR_READ},
        {"plain-text size 11", Head().byte(0x21).byte(0x01).byte(11).bytes(Bytes(11, 0)).build(), 1,
         FLT_ERR_FORMAT},
        {"plain-text block cut", Head().byte(0x21).byte(0x01).byte(12).bytes(Bytes(11, 0)).build(), 1,
         FLT_ERR_READ},
        {"plain-text data cut", Cut(text, 1), 2, FLT_ERR_READ},
        {"application size byte cut", Head().byte(0x21).byte(0xFF).build(), 1, FLT_ERR_READ},
        {"application size 12", Head().application("NETSCAPE2.0x", Bytes{1, 0, 0}).bytes(Page()).build(), 1,
         FLT_ERR_FORMAT},
        {"application identifier cut", Head().byte(0x21).byte(0xFF).byte(11).bytes(Bytes(10, 'N')).build(), 1,
         FLT_ERR_READ},
        {"loop sub-block size cut", Cut(loop, 5), 1, FLT_ERR_READ},
        {"loop sub-block size 5", Head().application("NETSCAPE2.0", Bytes{1, 0, 0, 0, 0}).bytes(Page()).build(),
         1, FLT_ERR_FORMAT},
        {"loop sub-block cut", Cut(loop, 2), 1, FLT_ERR_READ},
        {"comment chain cut", Cut(Head().comment("remark"), 1), 1, FLT_ERR_READ},
        {"graphic control cut", Cut(Head().graphicControl(0, 0, 0), 2), 1, FLT_ERR_READ},
        {"image data cut before the page asked", Cut(Head().bytes(Page()), 1), 2, FLT_ERR_READ},
        {"trailer before any page", Head().comment("only").trailer().build(), 1, FLT_ERR_FORMAT},
        {"zero introducer before any page", Head().byte(0x00).bytes(Page()).build(), 1, FLT_ERR_FORMAT},
        {"counting a stream without trailer", Head().bytes(Page()).bytes(Page()).build(), 1, FLT_ERR_READ,
         CACHE_COUNT_PAGES},
    };
}

class WalkerFailureTest : public testing::Test {
protected:
    void SetUp() override {
        SettleThreadSettings();
        startBlocks = PixkernLiveBlocks();
    }
    // StateThatCannotBeAllocated leaves its planned failure armed; 0 disarms it before the next
    // test.
    void TearDown() override { PixkernFailAllocation(0); }
    // A fresh cache, or one whose state stands at cachedPage (0: none);
    // returns the FileInfo as it then is.
    FileInfo Prepare(uint32_t cacheFlags, int32_t cachedPage) {
        file.dropState();
        // The setup walk runs without the counting pass; the flags under test are set only after
        // it. The log is cleared last, so that it holds just the calls of the describe under test,
        // which the loops below compare with nth.
        file.cache.cacheFlags = 0;
        if (cachedPage != 0) {
            EXPECT_EQ(file.describe(cachedPage), FLT_OK);
        }
        file.cache.cacheFlags = cacheFlags;
        files.clearLog();
        return file.info;
    }
    // After a failure: no state, nothing leaked, FileInfo as it was.
    void ExpectNothingLeft(const FileInfo& infoBefore) {
        EXPECT_EQ(file.cache.streamState, nullptr);
        EXPECT_EQ(PixkernLiveBlocks(), startBlocks);
        EXPECT_TRUE(SameInfo(file.info, infoBefore));
    }
    MemoryFiles files;
    HostFile file{files};
    int32_t startBlocks = 0;
};

TEST_F(WalkerFailureTest, EveryFailureHasItsCode) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        files.put("page.gif", c.gif);
        // The pattern in the cache lets the pageCount check below show that a failed walk did not
        // write it. The page number in the options is checked too, because the counting pass has
        // to put it back even when it fails.
        FillCache(file, c.cacheFlags);
        file.info = PatternInfo();
        FileInfo before = file.info;
        EXPECT_EQ(file.describe(c.page), c.expected);
        ExpectNothingLeft(before);
        EXPECT_EQ(file.options.pageNumber, c.page);
        EXPECT_EQ(static_cast<uint32_t>(file.cache.pageCount), 0xA5A5A5A5u);
    }
}

// A failure on a later call frees the state that an earlier call cached.
TEST_F(WalkerFailureTest, FailureAfterACachedWalkFreesTheState) {
    struct Later {
        const char* name;
        uint32_t cacheFlags;
        int32_t page;
    };
    // Page 2's data is cut short.
    files.put("page.gif", Cut(Head().bytes(Page()).bytes(Page()), 1));
    // Page 1 is whole, so the first describe caches a state in both rounds. Asking for page 3 then
    // has to pass over page 2's data and meets its missing end; asking for page 1 again fails only
    // because the counting pass walks that far.
    for (const Later& later : {Later{"walk on", 0, 3}, Later{"counting pass", CACHE_COUNT_PAGES, 1}}) {
        SCOPED_TRACE(later.name);
        file.cache.cacheFlags = 0;
        ASSERT_EQ(file.describe(1), FLT_OK);
        ASSERT_NE(file.cache.streamState, nullptr);
        FileInfo before = file.info;
        file.cache.cacheFlags = later.cacheFlags;
        EXPECT_EQ(file.describe(later.page), FLT_ERR_READ);
        ExpectNothingLeft(before);
    }
}

// The stream's buffer and then the state are had before anything is read.
TEST_F(WalkerFailureTest, StateThatCannotBeAllocated) {
    files.put("page.gif", AnimationFile());
    for (int32_t nth : {1, 2}) {
        SCOPED_TRACE(nth);
        file.info = PatternInfo();
        FileInfo before = file.info;
        files.clearLog();
        PixkernFailAllocation(nth);
        EXPECT_EQ(file.describe(1), FLT_ERR_NOMEM);
        PixkernFailAllocation(0);
        ExpectNothingLeft(before);
        EXPECT_TRUE(files.log().empty()) << "nothing is read without a state";
    }
}

// Every allocation and every read of a call failing in turn: the documented
// code, and the state freed whether it was fresh or cached.
TEST_F(WalkerFailureTest, EachAllocationAndReadFailingInTurn) {
    struct Call {
        const char* name;
        uint32_t cacheFlags;
        int32_t cachedPage;  // described before the faulted call; 0: none
        int32_t page;
    };
    const Call calls[] = {
        {"fresh walk to page 3", 0, 0, 3},
        {"counted walk to page 2", CACHE_COUNT_PAGES, 0, 2},
        {"cached walk from page 1 to 3", 0, 1, 3},
        {"cached walk from page 3 back to 2", 0, 3, 2},
        {"counted walk from a cached page", CACHE_COUNT_PAGES, 2, 3},
    };
    files.put("page.gif", AnimationFile());
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Fails allocation 1, then 2, and so on, each after a new Prepare. A call that makes 2
        // allocations fails for nth 1 and 2; at nth 3 the count stays below nth, so the fault was
        // not met, and the call has to succeed, which ends the loop.
        for (int32_t nth = 1;; ++nth) {
            SCOPED_TRACE(nth);
            FileInfo before = Prepare(call.cacheFlags, call.cachedPage);
            PixkernFailAllocation(nth);
            int32_t result = file.describe(call.page);
            bool reached = PixkernAllocationCount() >= nth;
            PixkernFailAllocation(0);
            if (!reached) {
                EXPECT_EQ(result, FLT_OK);
                break;
            }
            EXPECT_EQ(result, FLT_ERR_NOMEM);
            ExpectNothingLeft(before);
        }
        // A read error and a read that gives no bytes have to end in the same code.
        for (int32_t shortCount : {-1, 0}) {
            for (int32_t nth = 1;; ++nth) {
                SCOPED_TRACE(testing::Message() << "read " << nth << " gives " << shortCount);
                // Prepare comes before planFault, or the setup walk could meet the fault.
                FileInfo before = Prepare(call.cacheFlags, call.cachedPage);
                files.planFault(StreamFault{StreamOp::Read, false, nth, shortCount});
                int32_t result = file.describe(call.page);
                files.clearFaults();
                if (files.count(StreamOp::Read) < nth) {
                    EXPECT_EQ(result, FLT_OK);
                    break;
                }
                EXPECT_EQ(result, FLT_ERR_READ);
                ExpectNothingLeft(before);
            }
        }
    }
}

// Page 1's local table holds bytes that read as an empty chain and the
// descriptor of a 99 x 7 image, which a walk left standing in the table by a
// failed seek would describe as page 2.
Bytes TableThatReadsAsAPage() {
    // Read as image data, the first 00 is the code size and the second an empty chain. 2C then
    // opens an image descriptor, low bytes first: 00 00 left, 00 00 top, 63 00 width 99, 07 00
    // height 7, and 00 flags.
    std::vector<Rgb> table = {{0x00, 0x00, 0x2C}, {0x00, 0x00, 0x00}, {0x00, 0x63, 0x00}, {0x07, 0x00, 0x00},
                              {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}};
    // Flags 0x82 mark a local table with size field 2, that is 2^(2 + 1) = 8 entries, as many as
    // above. The real page 2 is the 2 x 2 image of Page().
    return Head()
        .imageDescriptorFlags(0, 0, 2, 2, 0x82)
        .colorTable(table)
        .imageData(2, LiteralCodeStream(2, Bytes(4, 1)))
        .bytes(Page())
        .trailer()
        .build();
}

// Every seek is checked: one that fails, or lands anywhere but where it was
// sent, leaves the walk at no known block, so the call fails, leaving no state
// and no FileInfo behind.
TEST_F(WalkerFailureTest, EachSeekFailingInTurn) {
    struct SeekCase {
        const char* name;
        Bytes gif;
        std::vector<int32_t> cachedPages;  // 0: no state
    };
    for (const SeekCase& c : {SeekCase{"animation", AnimationFile(), {0, 1, 3}},
                              SeekCase{"table that reads as a page", TableThatReadsAsAPage(), {0, 1}}}) {
        files.put("page.gif", c.gif);
        for (int32_t answer : {-1, 3, INT32_MIN}) {
            for (int32_t cachedPage : c.cachedPages) {
                for (int32_t nth = 1;; ++nth) {
                    SCOPED_TRACE(testing::Message() << c.name << ", cached page " << cachedPage << ", seek " << nth
                                                    << " answers " << answer);
                    FileInfo before = Prepare(CACHE_COUNT_PAGES, cachedPage);
                    files.planFault(StreamFault{StreamOp::Seek, false, nth, answer});
                    int32_t result = file.describe(2);
                    files.clearFaults();
                    if (files.count(StreamOp::Seek) < nth) break;
                    EXPECT_EQ(result, FLT_ERR_READ);
                    ExpectNothingLeft(before);
                }
            }
        }
    }
}

}  // namespace
