// fltComment through the exported entry point: the comment in force for a
// page, the copy into the caller's buffer, and every way the call can fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"

namespace {

// Prefill value that setBuffer writes and untouched looks for, so a byte the call left alone can
// be told from one it set to zero.
const uint8_t FILLER = 0x5A;

// One fltComment request on an in-memory file, with a buffer prefilled so
// that a test sees every byte the call wrote.
class CommentCall {
public:
    // The request holds raw pointers into this object: the name's characters, the options and the
    // buffer's storage. The object must therefore outlive every run, and a copy of it would still
    // point at the original's members.
    explicit CommentCall(MemoryFiles& files, std::string name = "page.gif") : name_(std::move(name)) {
        request.fileName = name_.c_str();
        request.commentKind = COMMENT_KIND_TEXT;
        request.threadSettings = files.settings();
        request.fileOptions = &options;
        setBuffer(512);
    }

    // Refilling may move the vector's storage, so the pointer is set again each time. The capacity
    // is set here too, so a test that wants to claim another one must do so after this call.
    void setBuffer(size_t size) {
        buffer.assign(size, static_cast<char>(FILLER));
        request.buffer = buffer.data();
        request.bufferSize = static_cast<uint32_t>(size);
    }
    // Changes only the request. The vector keeps its bytes, so copied and untouched still look at
    // the old buffer.
    void noBuffer() {
        request.buffer = nullptr;
        request.bufferSize = 0;
    }

    // The page number is passed on unchecked, so zero and negative pages reach the entry point as
    // they are.
    int32_t run(int32_t page) {
        options.pageNumber = page;
        return fltComment(&request);
    }

    // Length must not exceed the buffer's size. The copy goes by length and not by a terminator,
    // since the call adds none.
    std::string copied(size_t length) const { return std::string(buffer.begin(), buffer.begin() + length); }
    // Checks from the given offset to the end. After a 300-byte comment in a 400-byte buffer,
    // untouched(300) covers bytes 300 to 399; an offset equal to the size holds trivially.
    bool untouched(size_t from = 0) const {
        for (size_t i = from; i < buffer.size(); ++i) {
            if (static_cast<uint8_t>(buffer[i]) != FILLER) return false;
        }
        return true;
    }

    CommentRequest request{};
    FileOptions options{};
    std::vector<char> buffer;

private:
    std::string name_;
};

// What this builds takes 6 bytes of header, 7 of screen descriptor and 4 * 3 of colour table, 25
// in all. FailureCases counts its offsets from there, so a change here moves every cut.
GifBuilder Start() {
    GifBuilder gif;
    gif.header().screen(2, 2, 4).colorTable(4);
    return gif;
}

Bytes OneImage() { return Bytes{1, 2, 3, 0}; }

// Starts A, H, O, V, C. As 7 and 26 share no factor, 26 letters in a row all differ, and a
// sub-block of 100 or 7 bytes that is lost, repeated or misplaced changes the text.
std::string Text(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + (i * 7) % 26));
    return text;
}

// A one-page file with a 300-byte comment in three sub-blocks.
Bytes CommentedPage() { return Start().comment(Text(300), 100).image(2, 2, OneImage()).trailer().build(); }

// The stream is closed, and opened once.
void ExpectClosed(const MemoryFiles& files) {
    // The counts run from the start of the log, so a test that makes several calls on one
    // MemoryFiles must clear the log before the call it wants to check.
    EXPECT_EQ(files.openHandles(), 0);
    EXPECT_EQ(files.count(StreamOp::Open), 1);
    EXPECT_EQ(files.count(StreamOp::Close), 1);
}

// Capacities of 2 GiB and more are sizes, not negative numbers: the copy is
// the comment's length.
TEST(Comment, BufferLargerThanComment) {
    // Read as signed 32-bit numbers, the last two would be -2147483648 and -1, and a signed
    // minimum with the length 300 would choose them.
    for (uint32_t capacity : {400u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(capacity);
        MemoryFiles files;
        files.put("page.gif", CommentedPage());
        CommentCall call(files);
        call.setBuffer(400);
        // Set after setBuffer, which writes the real size. The storage stays at 400 bytes whatever
        // is claimed here, so only a copy bounded by the comment's length stays inside it.
        call.request.bufferSize = capacity;
        EXPECT_EQ(call.run(1), 300);
        EXPECT_EQ(call.copied(300), Text(300));
        EXPECT_TRUE(call.untouched(300)) << "no terminating zero is added";
        ExpectClosed(files);
        ASSERT_GE(files.log().size(), 1u);
        // The first log entry is the open; for it, the argument field carries the mode and the
        // origin field the permission.
        EXPECT_EQ(files.log()[0].argument, STREAM_MODE_READ);
        EXPECT_EQ(files.log()[0].origin, STREAM_PERMIT_READ);
    }
}

TEST(Comment, BufferSmallerThanCommentGetsTheFirstBytes) {
    MemoryFiles files;
    files.put("page.gif", CommentedPage());
    CommentCall call(files);
    // Ten bytes are less than the first sub-block of 100, so the copy ends in the middle of a
    // sub-block.
    call.setBuffer(10);
    EXPECT_EQ(call.run(1), 300) << "the whole length, though only part fitted";
    EXPECT_EQ(call.copied(10), Text(10));
    ExpectClosed(files);
}

TEST(Comment, NullBufferCountsWithoutGathering) {
    MemoryFiles files;
    files.put("page.gif", CommentedPage());
    CommentCall call(files);
    call.noBuffer();
    call.run(1);  // the thread's settings record is made on the first call
    files.clearLog();
    int32_t before = PixkernAllocationCount();
    EXPECT_EQ(call.run(1), 300);
    // With a buffer the same file costs four allocations, as EachAllocationOfTheTextFailsInTurn
    // counts. One here shows that the length is added up without joining the text.
    EXPECT_EQ(PixkernAllocationCount(), before + 1) << "the stream's buffer only";
    ExpectClosed(files);
}

// One row: the page asked for in a file, and the text that must come back. Its length is also the
// expected result.
struct InForceCase {
    const char* name;
    Bytes file;
    int32_t page;
    std::string expected;  // "" : the result is 0 and nothing is copied
};

std::vector<InForceCase> InForceCases() {
    Bytes image = OneImage();
    // Only page 1 has a comment in front, so asking for page 3 shows that the text is carried past
    // pages without one.
    Bytes threePages = Start().comment("first").image(2, 2, image).image(2, 2, image).image(2, 2, image).trailer().build();
    // Used by two rows with opposite answers: page 1 must not see a comment that follows it, while
    // page 9, beyond the only image, gets it.
    Bytes afterLast = Start().image(2, 2, image).comment("after the last").trailer().build();
    // Page 2 has two comments in front, of which the later wins. Page 1, also asked for as 0 and
    // -5, must stop before reaching them.
    Bytes twoInFront = Start()
                           .comment("page one")
                           .image(2, 2, image)
                           .comment("older")
                           .comment("newer")
                           .image(2, 2, image)
                           .trailer()
                           .build();
    // A plain-text block counts as a page of its own, so the image is page 2 here and "between"
    // stands in front of it.
    Bytes textFirst = Start()
                          .plainText(0, 0, 16, 8, 8, 8, 1, 0, "hi")
                          .comment("between")
                          .image(2, 2, image)
                          .trailer()
                          .build();
    // The empty comment replaces "shadowed" instead of being skipped, so the result is 0.
    Bytes emptyLast = Start().comment("shadowed").comment("").image(2, 2, image).trailer().build();
    // Forty bytes in pieces of 7 make five full sub-blocks and one of 5.
    Bytes chunked = Start().comment(Text(40), 7).image(2, 2, image).trailer().build();
    // Pages with a local table, interlace and other extensions are passed
    // over by their grammar.
    Bytes busy = Start()
                     .loop(0)
                     .graphicControl(0x04, 5, 0)
                     .image(2, 2, image, 2, true, 8)
                     .application("XMPDataXMP1", Bytes(20, 0x21))
                     .comment("second page")
                     .graphicControl(0, 0, 0)
                     .image(2, 2, image)
                     .trailer()
                     .build();
    // There is no trailer, so a walk that looked for another block after page 1 would meet the end
    // of the stream and fail.
    Bytes noTrailerAfterPage = Start().comment("cut").image(2, 2, image).build();
    return {
        {"comment before page 1 holds for page 3", threePages, 3, "first"},
        {"comment after the last image is not page 1's", afterLast, 1, ""},
        {"page beyond the last gets the last comment", afterLast, 9, "after the last"},
        {"the later of two comments in front", twoInFront, 2, "newer"},
        {"comment of page 1 stays page 1's", twoInFront, 1, "page one"},
        {"plain-text page has no comment", textFirst, 1, ""},
        {"comment after a plain-text page belongs to the next page", textFirst, 2, "between"},
        {"page 0 is page 1", twoInFront, 0, "page one"},
        {"a negative page is page 1", twoInFront, -5, "page one"},
        {"an empty comment is the one in force", emptyLast, 1, ""},
        {"sub-blocks are joined", chunked, 1, Text(40)},
        {"extensions and tables passed over", busy, 2, "second page"},
        {"the page's block is the end of the walk", noTrailerAfterPage, 1, "cut"},
    };
}

TEST(Comment, CommentInForce) {
    for (const InForceCase& c : InForceCases()) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        files.put("page.gif", c.file);
        CommentCall call(files);
        EXPECT_EQ(call.run(c.page), static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(call.copied(c.expected.size()), c.expected);
        // Where no text is expected the offset is 0, so the whole buffer must still hold the
        // filler.
        EXPECT_TRUE(call.untouched(c.expected.size()));
        ExpectClosed(files);
    }
}

TEST(Comment, KindOtherThanTextOpensNothing) {
    MemoryFiles files;
    files.put("page.gif", CommentedPage());
    CommentCall call(files);
    // The file does hold a comment, so the result 0 comes from the kind alone. The empty log shows
    // that the kind is checked before the open.
    for (int32_t kind : {0, 1, 2, 4, -3}) {
        call.request.commentKind = kind;
        EXPECT_EQ(call.run(1), 0);
    }
    EXPECT_TRUE(files.log().empty());
    EXPECT_TRUE(call.untouched());
}

TEST(Comment, NameThatCannotBeOpened) {
    MemoryFiles files;
    CommentCall call(files, "missing.gif");
    EXPECT_EQ(call.run(1), FLT_ERR_OPEN);
    // A failed open gives no handle, so there must be no close to match it. This is why
    // ExpectClosed is not used here.
    EXPECT_EQ(files.count(StreamOp::Close), 0);
    EXPECT_TRUE(call.untouched());
}

TEST(Comment, NoFileOptions) {
    MemoryFiles files;
    files.put("page.gif", CommentedPage());
    CommentCall call(files);
    call.request.fileOptions = nullptr;
    // The missing options are reported before the stream is opened, so there is nothing to close.
    EXPECT_EQ(fltComment(&call.request), FLT_ERR_PARAM);
    EXPECT_TRUE(files.log().empty());
}

// One row: a damaged file, the page asked for and the error code that must come back.
struct FailureCase {
    const char* name;
    Bytes file;
    int32_t page;
    int32_t expected;
};

// Works on its own copy, so one sound file serves many rows. Length must not exceed the file's
// size, since resize would then append zero bytes instead of cutting.
Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

std::vector<FailureCase> FailureCases() {
    Bytes image = OneImage();
    Bytes sound = Start().comment("kept").image(2, 2, image).image(2, 2, image).trailer().build();
    size_t head = 13 + 12;  // header, screen descriptor, 4-entry table
    // Introducer and label, size byte, the four letters of "kept" and the terminator: 8 bytes, so
    // the first image descriptor begins at 25 + 8 = 33.
    size_t commentBytes = 2 + 1 + 4 + 1;
    Bytes textPage = Start().comment("x").plainText(0, 0, 8, 8, 8, 8, 1, 0, "t").trailer().build();
    Bytes badTextSize = textPage;
    // The comment "x" takes 5 bytes and the plain-text introducer and label 2, so the size byte is
    // at 25 + 5 + 2 = 32. The format requires 12 there.
    badTextSize[head + 5 + 2] = 11;
    // The cut inside the image data asks for page 2, so that the walk has to pass over page 1's
    // data. The last row drops only the trailer: without it the file does not show that page 3 is
    // missing, so the call fails instead of giving the last comment.
    return {
        {"fewer than 13 bytes", Cut(sound, 12), 1, FLT_ERR_READ},
        {"not GIF", GifBuilder().signature("GIX89a").screen(2, 2).trailer().build(), 1, FLT_ERR_FORMAT},
        {"an introducer that is no block", Start().byte(0x99).build(), 1, FLT_ERR_FORMAT},
        {"the trailer before any page", Start().comment("x").trailer().build(), 1, FLT_ERR_FORMAT},
        {"a 0x00 introducer before any page", Start().byte(0x00).build(), 1, FLT_ERR_FORMAT},
        {"a plain-text size byte of 11", badTextSize, 1, FLT_ERR_FORMAT},
        {"no introducer: the stream ends", Cut(sound, head), 1, FLT_ERR_READ},
        {"cut after the extension introducer", Cut(sound, head + 1), 1, FLT_ERR_READ},
        {"cut inside the comment", Cut(sound, head + 5), 1, FLT_ERR_READ},
        {"cut inside the image descriptor", Cut(sound, head + commentBytes + 5), 1, FLT_ERR_READ},
        {"cut inside the image data", Cut(sound, head + commentBytes + 12), 2, FLT_ERR_READ},
        {"cut before the plain-text size byte", Cut(textPage, head + 5 + 2), 1, FLT_ERR_READ},
        {"cut inside the plain-text block", Cut(textPage, head + 5 + 8), 1, FLT_ERR_READ},
        {"the stream ends before the page asked for", Cut(sound, sound.size() - 1), 3, FLT_ERR_READ},
    };
}

TEST(Comment, FailureRows) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        MemoryFiles files;
        files.put("page.gif", c.file);
        CommentCall call(files);
        EXPECT_EQ(call.run(c.page), c.expected);
        EXPECT_TRUE(call.untouched());
        // Holds for every row, even the 12-byte file and the wrong signature: once the open has
        // succeeded, each error path must close the stream.
        ExpectClosed(files);
    }
}

TEST(Comment, EachAllocationOfTheTextFailsInTurn) {
    MemoryFiles files;
    files.put("page.gif", CommentedPage());
    CommentCall call(files);
    // This first call takes the one-time allocation of the thread's settings record out of the
    // count that follows.
    ASSERT_EQ(call.run(1), 300);
    int32_t before = PixkernAllocationCount();
    ASSERT_EQ(call.run(1), 300);
    int32_t allocations = PixkernAllocationCount() - before;
    ASSERT_EQ(allocations, 4) << "the stream's buffer, then one block grown by each of the three sub-blocks";
    for (int32_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE(nth);
        // Each round must start from an empty log, as ExpectClosed accepts exactly one open.
        files.clearLog();
        call.setBuffer(400);
        int32_t liveBlocks = PixkernLiveBlocks();
        // The count starts anew here, so nth means the nth allocation of the next call. With nth =
        // 4 the third sub-block fails while 200 bytes are already gathered; they must be freed and
        // not copied out.
        PixkernFailAllocation(nth);
        EXPECT_EQ(call.run(1), FLT_ERR_NOMEM);
        // Zero disarms the fault, so that it cannot reach a later allocation.
        PixkernFailAllocation(0);
        EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
        EXPECT_TRUE(call.untouched());
        ExpectClosed(files);
    }
}

// Every read the call makes, failed or cut short in turn, is a failed read;
// the caller's buffer is untouched and the stream closed.
TEST(Comment, EachReadFailsInTurn) {
    MemoryFiles files;
    files.put("page.gif", Start()
                              .comment("old")
                              .image(2, 2, OneImage(), 2, false, 4)
                              .comment(Text(300), 100)
                              .plainText(0, 0, 8, 8, 8, 8, 1, 0, "t")
                              .image(2, 2, OneImage())
                              .trailer()
                              .build());
    CommentCall call(files);
    call.setBuffer(400);
    // The pages are image, plain text, image. Page 3 has no comment directly in front, so the 300
    // bytes before the plain-text page are in force and the walk reads through every kind of block
    // here.
    ASSERT_EQ(call.run(3), 300);
    int32_t reads = files.count(StreamOp::Read);
    // A result of -1 is a failed read; 0 is a stream that ends early. Both must give the same
    // error.
    for (int32_t planned : {-1, 0}) {
        for (int32_t nth = 1; nth <= reads; ++nth) {
            SCOPED_TRACE(testing::Message() << "read " << nth << " returns " << planned);
            // A fresh set of files each round starts the count of reads at zero and carries no
            // fault over.
            MemoryFiles faulty;
            faulty.put("page.gif", files.get("page.gif"));
            CommentCall failing(faulty);
            failing.setBuffer(400);
            faulty.planFault(StreamFault{StreamOp::Read, false, nth, planned});
            int32_t liveBlocks = PixkernLiveBlocks();
            EXPECT_EQ(failing.run(3), FLT_ERR_READ);
            EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
            EXPECT_TRUE(failing.untouched());
            ExpectClosed(faulty);
        }
    }
}

// Every seek and every read is checked, also where the walk passes over a
// colour table, the minimum code size or a sub-block: a failed call, or one
// that answers with another position or count than asked, leaves the stream
// at no known block, so it fails the call. Both tables here hold bytes that
// read as a comment and an image descriptor, which a walk left standing in a
// table would report as the comment in force (the local one after a code size
// and an empty chain); a long comment puts them in different pieces of the
// stream. Nothing is left open or held, and the buffer is untouched.
TEST(Comment, EachSeekAndReadFailsInTurn) {
    // In file order these bytes are a comment introducer and label, size 3, "bad", a terminator
    // and then an image separator.
    std::vector<Rgb> readsAsBlocks = {{0x21, 0xFE, 0x03}, {'b', 'a', 'd'}, {0x00, 0x2C, 0x00}, {0x00, 0x00, 0x00}};
    // The two leading zeros would pass for the code size and the empty chain; after them come the
    // same comment "bad" and image separator.
    std::vector<Rgb> localReadsAsBlocks = {{0x00, 0x00, 0x21}, {0xFE, 0x03, 'b'}, {'a', 'd', 0x00}, {0x2C, 0x00, 0x00},
                                           {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}};
    // The flags 0x82 announce a local table of 2^(2+1) = 8 entries, which must match the eight
    // given. The long comment makes 160 sub-blocks of 250 bytes.
    Bytes file = GifBuilder()
                     .header()
                     .screen(2, 2, 4)
                     .colorTable(readsAsBlocks)
                     .comment(Text(40000), 250)
                     .imageDescriptorFlags(0, 0, 2, 2, 0x82)
                     .colorTable(localReadsAsBlocks)
                     .imageData(2, LiteralCodeStream(2, OneImage()))
                     .comment("good")
                     .image(2, 2, OneImage())
                     .trailer()
                     .build();
    MemoryFiles files;
    files.put("page.gif", file);
    CommentCall call(files);
    call.setBuffer(400);
    // The real comment has 4 bytes and the decoy "bad" only 3, so the length already tells them
    // apart.
    ASSERT_EQ(call.run(2), 4);
    EXPECT_EQ(call.copied(4), "good");
    // Seeks and reads are added together because the fault below is placed by its position among
    // all stream calls.
    int32_t calls = files.count(StreamOp::Seek) + files.count(StreamOp::Read);
    ASSERT_GE(calls, 2) << "the file is read in more than one piece";
    for (int32_t answer : {-1, 5}) {
        for (int32_t nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(testing::Message() << "call " << nth << " answers " << answer);
            MemoryFiles faulty;
            faulty.put("page.gif", file);
            CommentCall failing(faulty);
            failing.setBuffer(400);
            // The open is call 1, so nth = 1 hits the first seek or read after it. The close is
            // not in the count and is never the call that fails.
            faulty.planFault(StreamFault{StreamOp::Read, true, nth + 1, answer});  // after the open
            int32_t liveBlocks = PixkernLiveBlocks();
            EXPECT_EQ(failing.run(2), FLT_ERR_READ);
            EXPECT_TRUE(failing.untouched());
            EXPECT_EQ(PixkernLiveBlocks(), liveBlocks);
            ExpectClosed(faulty);
        }
    }
}

}  // namespace
