// fltSave adding a page to an existing file: appended, inserted in front of
// a page, or in place of one.
#include <gtest/gtest.h>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/gif_reading.h"
#include "tests/support/paged_gif.h"

namespace {

// The blocks a one-pixel page of value pixel gets in ThreeImageGif, whose
// global table equals the page palette: no local table.
Bytes NewPage(uint8_t pixel) {
    return GifBuilder()
        .graphicControl(0, 0, 0)
        .imageDescriptor(0, 0, 1, 1)
        .byte(2)
        .bytes(OnePixelData(2, pixel))
        .build();
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes TRAILER = {0x3B};

struct Adding {
    uint32_t saveFlags;
    uint32_t optionFlags;
    int32_t pageNumber;
};

// Saves the page of value 3 into a file holding ThreeImageGif.
int32_t SaveInto(MemoryFiles& files, const Adding& adding, int32_t bits = 2) {
    files.put("out.gif", ThreeImageGif().build());
    SaveHost host(files, 1, 1, {3}, bits, 4);
    host.request.saveFlags = adding.saveFlags;
    host.options.optionFlags = adding.optionFlags;
    host.options.pageNumber = adding.pageNumber;
    int32_t result = host.save();
    EXPECT_EQ(host.releaseProblem(), "");
    return result;
}

}  // namespace

TEST(AddingPages, AppendedOverTheTrailerWhenTheTableBitsMatch) {
    PagedGif gif = ThreeImageGif();
    Bytes appended = gif.build();
    appended.pop_back();  // the old trailer
    appended = Join({appended, NewPage(3), TRAILER});
    const Adding cases[] = {
        {0, 0, 2},  // a page number above 1 adds
        {0, 0, 4},
        {SAVE_APPEND, 0, 1},
        {SAVE_APPEND, OPT_INSERT_PAGE, 1},  // appending is not moved
        {SAVE_APPEND, OPT_REPLACE_PAGE, 2},
        {0, OPT_REPLACE_PAGE, PAGE_LAST},  // replacing the new page itself keeps the file as written
        {0, OPT_REPLACE_PAGE, 4},
    };
    for (const Adding& c : cases) {
        MemoryFiles files;
        EXPECT_EQ(SaveInto(files, c), FLT_OK) << c.saveFlags << " " << c.optionFlags << " " << c.pageNumber;
        EXPECT_EQ(files.get("out.gif"), appended) << c.saveFlags << " " << c.optionFlags << " " << c.pageNumber;
    }
}

// The file ends at the new trailer: the rest of the copy the page was moved
// from is cut by a zero-length write there. A stream that ignores the cut
// keeps stale bytes behind the trailer.
TEST(AddingPages, PlacedInFrontOfOrInPlaceOfAPage) {
    PagedGif gif = ThreeImageGif();
    const Bytes& head = gif.head;
    const Bytes& one = gif.pages[0];
    const Bytes& two = gif.pages[1];
    const Bytes& three = gif.pages[2];
    Bytes page = NewPage(3);
    struct Case {
        uint32_t optionFlags;
        int32_t pageNumber;
        Bytes expected;
    } cases[] = {
        {OPT_INSERT_PAGE, 1, Join({head, page, one, two, three, TRAILER})},
        {OPT_INSERT_PAGE, 3, Join({head, one, two, page, three, TRAILER})},
        {OPT_INSERT_PAGE, PAGE_LAST, Join({head, one, two, three, page, TRAILER})},
        {OPT_REPLACE_PAGE, 1, Join({head, page, two, three, TRAILER})},
        {OPT_REPLACE_PAGE, 2, Join({head, one, page, three, TRAILER})},
        {OPT_REPLACE_PAGE, 3, Join({head, one, two, page, TRAILER})},
        {OPT_REPLACE_PAGE | OPT_INSERT_PAGE, 2, Join({head, one, page, three, TRAILER})},
    };
    for (bool cut : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.optionFlags << " " << c.pageNumber << (cut ? " cut" : " not cut"));
            MemoryFiles files;
            files.cutAtZeroWrite = cut;
            EXPECT_EQ(SaveInto(files, {0, c.optionFlags, c.pageNumber}), FLT_OK);
            const Bytes& written = files.get("out.gif");
            if (cut) {
                EXPECT_EQ(written, c.expected);
            } else {
                ASSERT_GT(written.size(), c.expected.size());
                EXPECT_EQ(Bytes(written.begin(), written.begin() + c.expected.size()), c.expected);
            }
            // The trailer goes out, then the cut where it ends, and nothing
            // is written after them.
            const auto& log = files.log();
            std::vector<StreamCall> writes;
            for (const StreamCall& call : log) {
                if (call.op == StreamOp::Write) writes.push_back(call);
            }
            ASSERT_GE(writes.size(), 2u);
            const StreamCall& trailer = writes[writes.size() - 2];
            EXPECT_EQ(trailer.position + trailer.argument, static_cast<int32_t>(c.expected.size()));
            EXPECT_EQ(writes.back().argument, 0);
            EXPECT_EQ(writes.back().position, static_cast<int32_t>(c.expected.size()));
            EXPECT_EQ(log.back().op, StreamOp::Close);
        }
    }
}

TEST(AddingPages, APageThatIsNotThereGivesZeroWithTheNewPageLast) {
    Bytes appended = ThreeImageGif().build();
    appended.pop_back();
    appended = Join({appended, NewPage(3), TRAILER});
    const Adding cases[] = {{0, OPT_INSERT_PAGE, 0},
                            {0, OPT_INSERT_PAGE, 5},
                            {0, OPT_INSERT_PAGE, -2},
                            {0, OPT_REPLACE_PAGE, 0},
                            {0, OPT_REPLACE_PAGE, 5}};
    for (const Adding& c : cases) {
        MemoryFiles files;
        EXPECT_EQ(SaveInto(files, c), 0) << c.optionFlags << " " << c.pageNumber;
        EXPECT_EQ(files.get("out.gif"), appended) << c.optionFlags << " " << c.pageNumber;
    }
}

// Every block a save needs, the stream's buffer the pages move through
// included, is had before the file is opened: whether the page is appended,
// inserted or replaces another, a failed allocation leaves the file as it
// was, unopened, and none is made once it is open.
TEST(AddingPages, NoBlockForTheSaveLeavesTheFileAsItWas) {
    const Adding cases[] = {{SAVE_APPEND, 0, 1}, {0, OPT_INSERT_PAGE, 2}, {0, OPT_REPLACE_PAGE, 2}};
    for (const Adding& c : cases) {
        MemoryFiles clean;
        SettleThreadSettings();
        int32_t before = PixkernAllocationCount();
        ASSERT_EQ(SaveInto(clean, c), FLT_OK);
        int32_t allocations = PixkernAllocationCount() - before;
        ASSERT_EQ(allocations, 4);  // the row buffer, the two hash tables, the stream's buffer
        for (int32_t failing = 1; failing <= allocations; ++failing) {
            SCOPED_TRACE(testing::Message() << c.optionFlags << ", allocation " << failing);
            MemoryFiles files;
            files.put("out.gif", ThreeImageGif().build());
            SaveHost host(files, 1, 1, {3}, 2, 4);
            host.request.saveFlags = c.saveFlags;
            host.options.optionFlags = c.optionFlags;
            host.options.pageNumber = c.pageNumber;
            PixkernFailAllocation(failing);
            EXPECT_EQ(host.save(), FLT_ERR_NOMEM);
            PixkernFailAllocation(0);
            EXPECT_EQ(files.get("out.gif"), ThreeImageGif().build());
            EXPECT_TRUE(files.log().empty());
            EXPECT_EQ(host.releaseProblem(), "");
        }
    }
}

TEST(AddingPages, OneBitPagesOnATwoColourFile) {
    PagedGif gif;
    gif.head = GifBuilder().header().screen(1, 1, 2).colorTable(2).build();
    gif.pages = {GifBuilder().graphicControl(0, 0, 0).image(1, 1, {1}, 2).build()};
    MemoryFiles files;
    files.put("out.gif", gif.build());
    SaveHost host(files, 1, 1, {0}, 1, 2);
    host.request.saveFlags = SAVE_APPEND;
    EXPECT_EQ(host.save(), FLT_OK);
    Bytes expected = gif.withPages({0});
    expected.pop_back();
    expected = Join({expected,
                     GifBuilder().graphicControl(0, 0, 0).imageDescriptor(0, 0, 1, 1).build(),
                     {2},
                     OnePixelData(2, 0),
                     TRAILER});
    EXPECT_EQ(files.get("out.gif"), expected);
}

// A zero byte where a block should start ends the file as the trailer does:
// the page goes over it.
TEST(AddingPages, AZeroByteInPlaceOfTheTrailerIsWrittenOver) {
    PagedGif gif = ThreeImageGif();
    gif.end = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33,
               0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAB, 0xCD, 0xEF};
    MemoryFiles files;
    files.put("out.gif", gif.build());
    SaveHost host(files, 1, 1, {3}, 2, 4);
    host.options.pageNumber = 2;
    EXPECT_EQ(host.save(), FLT_OK);
    Bytes expected = gif.build();
    expected.resize(expected.size() - gif.end.size());
    expected = Join({expected, NewPage(3), TRAILER});
    EXPECT_EQ(files.get("out.gif"), expected);
}

// An existing file the page cannot be added to is left as it is: its pages
// would be lost under a new file. An empty file holds nothing to lose.
TEST(AddingPages, AFileThatCannotTakeThePageIsLeftUntouched) {
    Bytes three = ThreeImageGif().build();
    Bytes cut(three.begin(), three.end() - 5);
    Bytes foreign(three.begin(), three.end() - 1);
    foreign.push_back(0x99);
    Bytes notGif = three;
    notGif[1] = 'X';
    struct Case {
        const char* what;
        Bytes file;
        int32_t bits;
        int32_t expected;
    } cases[] = {
        {"cut short", cut, 2, FLT_ERR_FORMAT},
        {"a byte that is no block", foreign, 2, FLT_ERR_FORMAT},
        {"not GIF", notGif, 2, FLT_ERR_FORMAT},
        {"shorter than a header", Bytes(three.begin(), three.begin() + 7), 2, FLT_ERR_FORMAT},
        {"table bits 2, page 8", three, 8, FLT_ERR_BPP},
        {"table bits 2, page 1", three, 1, FLT_ERR_BPP},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        files.put("out.gif", c.file);
        SaveHost host(files, 1, 1, {1}, c.bits, 2);
        host.options.pageNumber = 2;
        EXPECT_EQ(host.save(), c.expected) << c.what;
        EXPECT_EQ(files.get("out.gif"), c.file) << c.what;
        EXPECT_EQ(files.count(StreamOp::Write), 0) << c.what;
        EXPECT_EQ(host.releaseProblem(), "") << c.what;
    }
}

TEST(AddingPages, NewFilesWhereThereIsNothingToAddTo) {
    Bytes alone = Join({GifBuilder().header().screenFlags(1, 1, 0x11).build(), NewPage(3), TRAILER});
    struct Case {
        const char* what;
        bool exists;
        Bytes file;
        int32_t pageNumber;
        uint32_t optionFlags;
        int32_t result;
        Bytes expected;
    } cases[] = {
        {"no file, page 2", false, {}, 2, 0, FLT_OK, alone},
        {"no file, insert at 1", false, {}, 1, OPT_INSERT_PAGE, FLT_OK, alone},  // in front of itself
        {"no file, replace 1", false, {}, 1, OPT_REPLACE_PAGE, FLT_OK, alone},
        {"an empty file, page 2", true, {}, 2, 0, FLT_OK, alone},
        {"an empty file, replace 2", true, {}, 2, OPT_REPLACE_PAGE, 0, alone},
        {"page 1 without flags over three pages", true, ThreeImageGif().build(), 1, 0, FLT_OK, alone},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        files.emptyOnCreate = true;
        if (c.exists) files.put("out.gif", c.file);
        SaveHost host(files, 1, 1, {3}, 2, 4);
        // Four black colours: a new file without a global table needs no
        // local one for them.
        host.setPaletteColours({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        host.options.pageNumber = c.pageNumber;
        host.options.optionFlags = c.optionFlags;
        EXPECT_EQ(host.save(), c.result) << c.what;
        EXPECT_EQ(files.get("out.gif"), c.expected) << c.what;
        EXPECT_EQ(host.releaseProblem(), "") << c.what;
    }
}

// Blocks behind the last image belong to the last page, which the appended
// page becomes part of: they move with it.
TEST(AddingPages, BlocksBehindTheLastImageMoveWithTheNewPage) {
    PagedGif gif = ThreeImageGif();
    const Bytes behind = GifBuilder().comment("after the last image").build();
    gif.end = Join({behind, TRAILER});
    Bytes page = NewPage(3);
    struct Case {
        uint32_t optionFlags;
        int32_t pageNumber;
        Bytes expected;
    } cases[] = {
        {OPT_INSERT_PAGE, 1,
         Join({gif.head, behind, page, gif.pages[0], gif.pages[1], gif.pages[2], TRAILER})},
        {OPT_REPLACE_PAGE, 2, Join({gif.head, gif.pages[0], behind, page, gif.pages[2], TRAILER})},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        files.put("out.gif", gif.build());
        SaveHost host(files, 1, 1, {3}, 2, 4);
        host.options.optionFlags = c.optionFlags;
        host.options.pageNumber = c.pageNumber;
        EXPECT_EQ(host.save(), FLT_OK) << c.optionFlags;
        EXPECT_EQ(files.get("out.gif"), c.expected) << c.optionFlags;
        EXPECT_EQ(host.releaseProblem(), "") << c.optionFlags;
    }
}

// The appended page is compared with the existing file's global table: in
// count and in every colour.
TEST(AddingPages, AnAppendedPageWhosePaletteDiffersGetsALocalTable) {
    std::vector<Rgb> oneDiffers = TestPalette(4);
    oneDiffers[3].green ^= 1;
    std::vector<Rgb> fewer = TestPalette(3);
    std::vector<Rgb> fewerInTable = fewer;
    fewerInTable.push_back(Rgb{0, 0, 0});
    struct Case {
        const char* what;
        std::vector<Rgb> pageColours;
        std::vector<Rgb> localTable;
    } cases[] = {
        {"one colour differs", oneDiffers, oneDiffers},
        {"three of the four colours", fewer, fewerInTable},
    };
    for (const Case& c : cases) {
        PagedGif gif = ThreeImageGif();
        MemoryFiles files;
        files.put("out.gif", gif.build());
        SaveHost host(files, 1, 1, {3}, 2, 4);
        host.setPaletteColours(c.pageColours);
        host.request.saveFlags = SAVE_APPEND;
        EXPECT_EQ(host.save(), FLT_OK) << c.what;
        Bytes expected = gif.build();
        expected.pop_back();
        expected = Join({expected,
                         GifBuilder()
                             .graphicControl(0, 0, 0)
                             .imageDescriptorFlags(0, 0, 1, 1, 0x81)
                             .colorTable(c.localTable)
                             .byte(2)
                             .bytes(OnePixelData(2, 3))
                             .build(),
                         TRAILER});
        EXPECT_EQ(files.get("out.gif"), expected) << c.what;
    }
}

// The placement works from the pages the check of the file found: the
// existing file is read once, in one piece, before anything is written,
// however far the page moves.
TEST(AddingPages, TheExistingFileIsWalkedOnce) {
    const Adding cases[] = {
        {0, OPT_INSERT_PAGE, 1}, {0, OPT_INSERT_PAGE, 3}, {0, OPT_REPLACE_PAGE, 2}, {0, OPT_REPLACE_PAGE, 3}};
    const int32_t existing = static_cast<int32_t>(ThreeImageGif().build().size());
    for (const Adding& c : cases) {
        SCOPED_TRACE(testing::Message() << c.optionFlags << " " << c.pageNumber);
        MemoryFiles files;
        ASSERT_EQ(SaveInto(files, c), FLT_OK);
        std::vector<StreamCall> readsBeforeWriting;
        for (const StreamCall& call : files.log()) {
            if (call.op == StreamOp::Write) break;
            if (call.op == StreamOp::Read) readsBeforeWriting.push_back(call);
        }
        ASSERT_EQ(readsBeforeWriting.size(), 1u);
        EXPECT_EQ(readsBeforeWriting[0].position, 0);
        EXPECT_EQ(readsBeforeWriting[0].result, existing);
    }
}
