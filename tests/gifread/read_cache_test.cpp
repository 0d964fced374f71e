// The parse state kept in the host's read cache: where a walk records a
// page's blocks, the counting pass, and where a later call on the same cache
// starts its walk.
#include <cstring>
#include <vector>

#include "tests/gifread/info_checks.h"
#include "tests/support/gif_builder.h"

namespace {

// Three image pages, each after a graphic control extension, with a plain-
// text page between the first two; the offsets of every block on the way.
struct Animation {
    Bytes gif;
    int32_t gce[4] = {};   // size byte of the extension before page n
    int32_t page[5] = {};  // first byte of page n's block
    int32_t data[5] = {};  // just after page n's descriptor or text block
};

Animation MakeAnimation() {
    Animation a;
    GifBuilder gif;
    gif.header().screen(20, 10, 16, 7).colorTable(16).loop(4);
    auto gce = [&](int n, uint8_t packed) {
        a.gce[n] = static_cast<int32_t>(gif.size()) + 2;
        gif.graphicControl(packed, static_cast<uint16_t>(n * 10), 0);
    };
    auto at = [&](int n) { a.page[n] = static_cast<int32_t>(gif.size()); };
    gce(1, 0x04);
    at(1);
    a.data[1] = a.page[1] + 10;
    gif.image(4, 2, Bytes(8, 1), 4, false, 8);
    at(2);
    a.data[2] = a.page[2] + 15;
    gif.plainText(1, 2, 16, 8, 8, 8, 1, 0, "text");
    gce(3, 0x08);
    at(3);
    a.data[3] = a.page[3] + 10;
    gif.image(6, 3, InterlacePixels(Bytes(18, 2), 6, 3), 4, true);
    gif.comment("between");
    at(4);
    a.data[4] = a.page[4] + 10;
    gif.image(8, 4, Bytes(32, 3), 4);
    gif.trailer();
    a.gif = gif.build();
    return a;
}

class ReadCacheTest : public testing::Test {
protected:
    void SetUp() override {
        SettleThreadSettings();
        files.put("page.gif", animation.gif);
        startBlocks = PixkernLiveBlocks();
    }
    // The first stream call of the last describe.
    const StreamCall& FirstCall() {
        static const StreamCall none{StreamOp::Close, 0, 0, 0, 0, 0, {}};
        if (files.log().empty()) {
            ADD_FAILURE() << "no stream call";
            return none;
        }
        return files.log().front();
    }
    bool ReadTheHeader() const {
        for (const StreamCall& call : files.log()) {
            if (call.op == StreamOp::Read && call.position < 13) return true;
        }
        return false;
    }
    int32_t Describe(int32_t page) {
        int32_t result = file.describe(page);
        ExpectOnlyTheCachedState(file, startBlocks);
        return result;
    }
    int32_t DescribeAfter(int32_t cachedPage, int32_t page) {
        EXPECT_EQ(Describe(cachedPage), FLT_OK);
        files.clearLog();
        return Describe(page);
    }
    Animation animation = MakeAnimation();
    MemoryFiles files;
    HostFile file{files};
    int32_t startBlocks = 0;
};

TEST_F(ReadCacheTest, StateRecordsWhereEachPageLies) {
    struct Expected {
        int32_t page, plainTextPage, gce;
        GifImageDescriptor image;
    };
    const Expected pages[] = {
        {1, 0, animation.gce[1], {0, 0, 4, 2, 0x82}},
        {2, 1, 0, {1, 2, 16, 8, 0}},
        {3, 0, animation.gce[3], {0, 0, 6, 3, 0x40}},
        {4, 0, 0, {0, 0, 8, 4, 0}},
    };
    for (const Expected& e : pages) {
        SCOPED_TRACE(e.page);
        file.dropState();
        ASSERT_EQ(Describe(e.page), FLT_OK);
        StateWords state = StateOf(file);
        const GifStreamState& record = StateRecordOf(file);
        EXPECT_EQ(state.plainTextPage, e.plainTextPage);
        EXPECT_EQ(std::memcmp(&record.image, &e.image, sizeof e.image), 0);
        EXPECT_EQ(state.pageOffset, animation.page[e.page]);
        EXPECT_EQ(state.dataOffset, animation.data[e.page]);
        EXPECT_EQ(state.gceOffset, e.gce);
        EXPECT_EQ(state.firstPageOffset, animation.page[1]);
        EXPECT_EQ(state.firstGceOffset, animation.gce[1]);
        EXPECT_EQ(state.resumeOffset, 0);
        EXPECT_EQ(std::memcmp(record.screen.signature, "GIF89a", 6), 0);
        EXPECT_EQ(record.screen.backgroundIndex, 7);
        EXPECT_EQ(state.looping, 1);
        EXPECT_EQ(record.loopBlock[1] | record.loopBlock[2] << 8, 4);
        Rgb last = TestPalette(16)[15];
        EXPECT_EQ(record.globalPalette[15].red, last.red);
        EXPECT_EQ(record.globalPalette[15].blue, last.blue);
        EXPECT_EQ(record.globalPalette[16].red, 0);
    }
    const GifPlainTextBlock grid = {1, 2, 16, 8, 8, 8, 1, 0};
    file.dropState();
    ASSERT_EQ(Describe(2), FLT_OK);
    EXPECT_EQ(std::memcmp(&StateRecordOf(file).plainText, &grid, sizeof grid), 0);
}

// A graphic control extension after the last page belongs to no page: the
// last page is described without one.
TEST_F(ReadCacheTest, ExtensionAfterTheLastPageIsNotItsOwn) {
    GifBuilder gif;
    gif.header().screen(2, 2).graphicControl(0x01, 5, 1);
    int32_t gce = 15;
    gif.image(2, 2, Bytes(4, 0), 2).graphicControl(0x01, 9, 3).trailer();
    files.put("page.gif", gif.build());
    ASSERT_EQ(Describe(1), FLT_OK);
    EXPECT_EQ(StateOf(file).gceOffset, gce);
    file.dropState();
    ASSERT_EQ(Describe(5), FLT_OK);
    EXPECT_EQ(file.info.pageNumber, 1);
    EXPECT_EQ(file.cache.pageCount, 1);
    EXPECT_EQ(StateOf(file).gceOffset, 0);
}

TEST_F(ReadCacheTest, CountingPassGivesTotalPages) {
    FillCache(file, CACHE_COUNT_PAGES);
    file.info = PatternInfo();
    ASSERT_EQ(Describe(3), FLT_OK);
    EXPECT_EQ(file.options.pageNumber, 3) << "the caller's page number is put back";
    EXPECT_EQ(file.info.totalPages, 4);
    EXPECT_EQ(file.info.pageNumber, 3);
    EXPECT_EQ(file.info.width, 6);
    EXPECT_EQ(file.info.infoFlags, HOST_INFO_FLAGS | INFO_GLOBAL_PALETTE | INFO_LOOPING | INFO_INTERLACED);
    EXPECT_EQ(StateOf(file).pageOffset, animation.page[3]) << "the pass leaves the cached walk alone";
    // The pass walks without the cache, so only a walk to the trailer sets
    // the cache's page count.
    EXPECT_EQ(static_cast<uint32_t>(file.cache.pageCount), 0xA5A5A5A5u);
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks + 1) << "the pass's own state is freed";

    ASSERT_EQ(Describe(9), FLT_OK);
    EXPECT_EQ(file.info.totalPages, 4);
    EXPECT_EQ(file.info.pageNumber, 4);
    EXPECT_EQ(file.cache.pageCount, 4);
}

TEST_F(ReadCacheTest, CountingPassStopsAtTheLargestPageNumber) {
    GifBuilder gif;
    gif.header().screen(1, 1);
    for (int i = 0; i < COUNT_ALL_PAGES + 1; ++i) gif.imageDescriptor(0, 0, 1, 1).byte(2).byte(0);
    gif.trailer();
    files.put("page.gif", gif.build());
    file.cache.cacheFlags = CACHE_COUNT_PAGES;
    ASSERT_EQ(Describe(1), FLT_OK);
    EXPECT_EQ(file.info.totalPages, COUNT_ALL_PAGES);
    EXPECT_EQ(file.info.pageNumber, 1);
}

// A later page continues from the cached page's own block: that page is met
// again with its own extension and passed over; the header is not read again.
TEST_F(ReadCacheTest, LaterPageWalksOnFromTheCachedPage) {
    ASSERT_EQ(DescribeAfter(3, 4), FLT_OK);
    EXPECT_EQ(FirstCall().op, StreamOp::Seek);
    EXPECT_EQ(FirstCall().argument, animation.page[3]);
    EXPECT_EQ(FirstCall().origin, STREAM_ORIGIN_START);
    EXPECT_FALSE(ReadTheHeader());
    EXPECT_EQ(file.info.pageNumber, 4);
    EXPECT_EQ(file.info.width, 8);
    EXPECT_EQ(StateOf(file).gceOffset, 0);
    EXPECT_EQ(file.cache.pageCount, 0) << "the walk stopped at page 4's descriptor";

    // From the text page to the next image, whose extension follows the text.
    file.dropState();
    ASSERT_EQ(DescribeAfter(2, 3), FLT_OK);
    EXPECT_EQ(FirstCall().argument, animation.page[2]);
    EXPECT_EQ(StateOf(file).gceOffset, animation.gce[3]);

    // Page 1 met again is page 1 once more, with its own extension.
    file.dropState();
    ASSERT_EQ(DescribeAfter(1, 2), FLT_OK);
    EXPECT_EQ(FirstCall().argument, animation.page[1]);
    EXPECT_EQ(StateOf(file).firstPageOffset, animation.page[1]);
    EXPECT_EQ(StateOf(file).firstGceOffset, animation.gce[1]);
}

// An earlier page starts again at page 1, which is met with its own graphic
// control extension.
TEST_F(ReadCacheTest, EarlierPageStartsAgainAtPageOne) {
    ASSERT_EQ(DescribeAfter(4, 1), FLT_OK);
    EXPECT_EQ(FirstCall().op, StreamOp::Seek);
    EXPECT_EQ(FirstCall().argument, animation.page[1]);
    EXPECT_FALSE(ReadTheHeader());
    EXPECT_EQ(file.info.pageNumber, 1);
    EXPECT_EQ(file.info.width, 4);
    EXPECT_EQ(StateOf(file).gceOffset, animation.gce[1]);

    ASSERT_EQ(DescribeAfter(4, 3), FLT_OK);
    EXPECT_EQ(FirstCall().argument, animation.page[1]);
    EXPECT_EQ(StateOf(file).gceOffset, animation.gce[3]);
}

// The page the state stands at is described again without a stream call.
TEST_F(ReadCacheTest, SamePageReadsNothing) {
    file.info = PatternInfo();
    ASSERT_EQ(Describe(3), FLT_OK);
    FileInfo first = file.info;
    static_cast<GifStreamState*>(file.cache.streamState)->resumeOffset = 77;
    file.info = PatternInfo();
    file.info.pageNumber = 3;
    files.clearLog();
    ASSERT_EQ(Describe(3), FLT_OK);
    EXPECT_TRUE(files.log().empty());
    EXPECT_TRUE(SameInfo(file.info, first)) << "every field is written again";
    EXPECT_EQ(StateOf(file).resumeOffset, 0);
}

// A cache whose last description is not given has no page to stand at: the
// walk starts again at page 1.
TEST_F(ReadCacheTest, CacheWithoutLastInfoStartsAtPageOne) {
    ASSERT_EQ(Describe(3), FLT_OK);
    file.cache.lastInfo = nullptr;
    files.clearLog();
    ASSERT_EQ(Describe(3), FLT_OK);
    EXPECT_EQ(FirstCall().argument, animation.page[1]);
    EXPECT_EQ(file.info.pageNumber, 3);
    EXPECT_EQ(StateOf(file).gceOffset, animation.gce[3]);
}

}  // namespace
