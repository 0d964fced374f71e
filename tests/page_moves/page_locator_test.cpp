#include "gifread/page_locator.h"

#include "tests/page_moves/stream_fixture.h"
#include "tests/support/paged_gif.h"

namespace {

// Three pages behind a looping extension: a comment and a plain-text
// extension between the images, a comment after the last.
PagedGif MixedGif() {
    PagedGif gif;
    gif.head = GifBuilder().header().screen(3, 2, 4).colorTable(4).loop(0).build();
    gif.pages.push_back(ImagePage(1));
    gif.pages.push_back(GifBuilder().comment("second").bytes(ImagePage(2)).build());
    gif.pages.push_back(GifBuilder().plainText(0, 0, 8, 8, 8, 8, 1, 0, "text").bytes(ImagePage(3)).build());
    gif.end = GifBuilder().comment("after").trailer().build();
    return gif;
}

struct Located {
    int32_t found;
    int32_t first;
    int32_t last;
};

class PageLocator : public StreamTest {
protected:
    Located Locate(const Bytes& bytes, int32_t page) {
        int32_t stream = OpenFile("f.gif", bytes);
        Bytes buffer(static_cast<size_t>(capacity));
        StreamReader reader;
        StreamReaderInit(&reader, stream, buffer.data(), capacity);
        PageRange range;
        range.first = range.last = -100;
        Located at{0, -100, -100};
        at.found = LocatePage(&reader, page, &range) ? 1 : 0;
        at.first = range.first;
        at.last = range.last;
        StreamClose(stream);
        return at;
    }
    int32_t capacity = STREAM_BUFFER_BYTES;  // of the reader's buffer
};

}  // namespace

TEST_F(PageLocator, FindsEachPageWithTheBlocksInFrontOfIt) {
    PagedGif gif = MixedGif();
    Bytes bytes = gif.build();
    // The trailer is the single byte at size - 1, so the last byte in front of it is at size - 2.
    int32_t lastByteBeforeTrailer = static_cast<int32_t>(bytes.size()) - 2;
    struct Case {
        int32_t page;
        int32_t first;
        int32_t last;
    } cases[] = {
        {1, gif.first(0), gif.last(0)},  // the looping extension stays outside page 1
        {2, gif.first(1), gif.last(1)},
        {3, gif.first(2), gif.last(2)},                    // the plain-text extension goes with the image after it
        {PAGE_LAST, gif.first(2), lastByteBeforeTrailer},  // and so does the comment after the last image
    };
    for (const Case& c : cases) {
        Located at = Locate(bytes, c.page);
        EXPECT_EQ(at.found, 1) << "page " << c.page;
        EXPECT_EQ(at.first, c.first) << "page " << c.page;
        EXPECT_EQ(at.last, c.last) << "page " << c.page;
    }
    // With three pages, 4 is the first number too high.
    const int32_t missingPages[] = {0, 4, -2, 32767};
    for (int32_t missing : missingPages) EXPECT_EQ(Locate(bytes, missing).found, 0) << "page " << missing;
}

TEST_F(PageLocator, LastPageRunsToWhereTheWalkEnds) {
    PagedGif gif = ThreeImageGif();
    struct Case {
        const char* what;
        // None of these endings starts a block, so the walk stops right behind the third image.
        // Bytes from there on belong to no page, not even the 0x3B after the zero byte.
        Bytes end;
    } cases[] = {
        {"no trailer", {}},
        {"a zero byte for the trailer", {0x00, 0x3B}},
        {"a byte that is no introducer", {0x99, 0x21}},
    };
    for (const Case& c : cases) {
        gif.end = c.end;
        Bytes bytes = gif.build();
        Located at = Locate(bytes, PAGE_LAST);
        EXPECT_EQ(at.found, 1) << c.what;
        EXPECT_EQ(at.first, gif.first(2)) << c.what;
        EXPECT_EQ(at.last, gif.last(2)) << c.what;
        // With no blocks behind the last image, page 3 and PAGE_LAST end at the same byte.
        EXPECT_EQ(Locate(bytes, 3).last, gif.last(2)) << c.what;
        EXPECT_EQ(Locate(bytes, 4).found, 0) << c.what;
    }
}

TEST_F(PageLocator, BrokenFilesHaveNoPageBehindTheBreak) {
    Bytes whole = ThreeImageGif().build();
    PagedGif gif = ThreeImageGif();
    // The end iterator is exclusive, so this drops the final two bytes of page 2 and leaves page 1
    // whole. PAGE_LAST must not fall back to page 1, although that is the last complete page.
    Bytes cutInPage2(whole.begin(), whole.begin() + gif.last(1) - 1);
    EXPECT_EQ(Locate(cutInPage2, 1).found, 1);
    EXPECT_EQ(Locate(cutInPage2, 2).found, 0);
    EXPECT_EQ(Locate(cutInPage2, PAGE_LAST).found, 0);

    Bytes labelMissing = gif.withPages({0});
    // Unlike a file that simply stops between two blocks, one that stops inside a block has no
    // last page.
    labelMissing.back() = 0x21;  // an introducer without its label at the end of the file
    EXPECT_EQ(Locate(labelMissing, PAGE_LAST).found, 0);

    Bytes notGif = whole;
    notGif[0] = 'J';
    EXPECT_EQ(Locate(notGif, 1).found, 0);
    // The header takes 6 bytes and the screen descriptor 7, so 12 bytes are one short of the first
    // block.
    EXPECT_EQ(Locate(Bytes(whole.begin(), whole.begin() + 12), 1).found, 0);
    // A well-formed file without images has no last page either.
    EXPECT_EQ(Locate(GifBuilder().header().screen(1, 1).trailer().build(), PAGE_LAST).found, 0);
}

// A seek that fails, a read that fails or one that delivers part of what it
// was asked for: the locator reports no page, never a range made from it. A
// small buffer makes many calls to fail; a large one reads the file at once.
TEST_F(PageLocator, AFailedCallGivesNoPageNeverAWrongRange) {
    PagedGif gif = ThreeImageGif();
    Bytes bytes = gif.build();
    const int32_t pages[] = {1, 2, PAGE_LAST};
    for (int32_t bufferBytes : {7, 64, int32_t{STREAM_BUFFER_BYTES}}) {
        capacity = bufferBytes;
        for (int32_t page : pages) {
            Located truth = Locate(bytes, page);
            ASSERT_EQ(truth.found, 1);
            int32_t calls = files.count(StreamOp::Seek) + files.count(StreamOp::Read);
            for (int32_t nth = 1; nth <= calls; ++nth) {
                for (int32_t failure : {-1, 3}) {
                    SCOPED_TRACE(testing::Message() << "buffer " << bufferBytes << ", page " << page << ", call "
                                                    << nth << " gives " << failure);
                    files.clearFaults();
                    files.planFault(StreamFault{StreamOp::Read, true, nth + 1, failure});  // after the open
                    Located at = Locate(bytes, page);
                    if (at.found == 1) {
                        EXPECT_EQ(at.first, truth.first);
                        EXPECT_EQ(at.last, truth.last);
                    }
                }
            }
            files.clearFaults();
        }
    }
}
