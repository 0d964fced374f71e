// giflib as the judge of changed files: files made by a sequence of saves and
// deletions, and files giflib wrote that saves and deletions then changed,
// read back by giflib with exactly the frames expected.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fake_host.h"
#include "tests/support/fake_save_host.h"
#include "tests/support/temp_files.h"

namespace {

// One frame as giflib reads it.
struct Frame {
    int width = 0;
    int height = 0;
    Bytes pixels;
    int delay = -1;  // hundredths; -1 without a graphic control extension
    // Like delay, this keeps -1 when no graphic control extension belongs to the image, so a
    // missing extension never compares equal to one that states disposal 0.
    int disposal = -1;
    int transparent = NO_TRANSPARENT_COLOR;
    bool userInput = false;
    std::vector<std::string> comments;
};

// EXPECT_EQ in the tests relies on this, so a field added to Frame has to be compared here too, or
// a difference in it passes unnoticed.
bool operator==(const Frame& a, const Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.delay == b.delay &&
           a.disposal == b.disposal && a.transparent == b.transparent && a.userInput == b.userInput &&
           a.comments == b.comments;
}

// gtest prints frames through this when a comparison fails. Only the first pixel is shown, so two
// frames that differ further on print alike. The -1 in the conditional makes its type int, which
// prints the pixel as a number and not as a character.
std::ostream& operator<<(std::ostream& out, const Frame& f) {
    out << f.width << "x" << f.height << " first pixel " << (f.pixels.empty() ? -1 : f.pixels[0]) << " delay "
        << f.delay << " disposal " << f.disposal << " transparent " << f.transparent << " input " << f.userInput;
    for (const std::string& comment : f.comments) out << " \"" << comment << "\"";
    return out;
}

// An empty failure means giflib read the whole file; otherwise frames is empty and failure names
// the call that went wrong. loopCount stays -1 when no looping extension is found.
struct GiflibRead {
    std::string failure;
    std::vector<Frame> frames;
    int loopCount = -1;
};

GiflibRead ReadWithGiflib(const std::string& path) {
    GiflibRead read;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        read.failure = std::string("DGifOpenFileName: ") + GifErrorString(error);
        return read;
    }
    // DGifSlurp decodes all images at once into gif->SavedImages. When it fails, the error is
    // taken from gif before DGifCloseFile, which frees that structure.
    if (DGifSlurp(gif) != GIF_OK) {
        read.failure = std::string("DGifSlurp: ") + GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return read;
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        Frame frame;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        // giflib stores one byte per pixel without row padding, so a 16 by 12 image gives 192
        // bytes.
        frame.pixels.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
        GraphicsControlBlock control;
        // Without a graphic control extension this call does not return GIF_OK, and the frame
        // keeps the defaults that stand for its absence.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delay = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparent = control.TransparentColor;
            frame.userInput = control.UserInputFlag;
        }
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == COMMENT_EXT_FUNC_CODE) {
                frame.comments.push_back(std::string(block.Bytes, block.Bytes + block.ByteCount));
            } else if (block.Function == CONTINUE_EXT_FUNC_CODE && !frame.comments.empty()) {
                // A sub-block holds at most 255 bytes, so a longer comment arrives as one comment
                // block followed by continuation blocks. A comment of 300 bytes needs at least two
                // pieces, joined here into one string.
                frame.comments.back().append(block.Bytes, block.Bytes + block.ByteCount);
            } else if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                       std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                // The application block carries just the 11-byte identifier; the count sits in the
                // sub-block after it, which is why the condition above asks for another block.
                const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
                // Byte 0 identifies the sub-block, and the count follows with its low byte first:
                // the bytes 1, 7, 0 give 7 | 0 << 8 = 7.
                if (loop.ByteCount == 3) read.loopCount = loop.Bytes[1] | loop.Bytes[2] << 8;
            }
        }
        read.frames.push_back(frame);
    }
    // Closing also frees the saved images, so everything kept in read has been copied out by now.
    DGifCloseFile(gif, &error);
    return read;
}

// Gives width * height indices from 0 to colours - 1, the same ones for the same arguments, so the
// saved and the expected pixels can be computed separately. With width 16, 4 colours and seed 2,
// pixel 1 is (1 * 5 + 0) % 4 = 1 and pixel 16 is (16 * 5 + 1) % 4 = 1. Just the seed modulo
// colours counts: seeds 12 and 20 draw the same picture at equal size, and such pages differ by
// their delay or comment.
Bytes PatternPixels(int width, int height, int colours, int seed) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.push_back(static_cast<uint8_t>((i * (seed + 3) + i / width) % colours));
    return pixels;
}

// A page to save and the frame giflib must read back for it.
struct PageToSave {
    int width, height;
    int seed;
    uint32_t delayMilliseconds;
    int disposal;
    bool userInput;
    int transparentIndex;  // -1: none
    std::string comment;

    Frame expected() const {
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.pixels = PatternPixels(width, height, 4, seed);
        // The file counts hundredths of a second and the remainder is dropped: 405 milliseconds
        // are expected back as 40.
        frame.delay = static_cast<int>(delayMilliseconds / 10);
        frame.disposal = disposal;
        frame.transparent = transparentIndex < 0 ? NO_TRANSPARENT_COLOR : transparentIndex;
        frame.userInput = userInput;
        // An empty comment stands for no comment extension at all, matching Save, which sets a
        // comment only when there is text.
        if (!comment.empty()) frame.comments.push_back(comment);
        return frame;
    }
};

// Saves one page to a real file on disk, so that giflib can open the result by the same path. The
// result code goes back to the caller to check, while releaseProblem is checked here after each
// save, whether it succeeded or not.
int32_t Save(const std::string& path, const PageToSave& page, uint32_t optionFlags, int32_t pageNumber,
             uint32_t saveFlags = 0) {
    MemoryFiles unused;
    ThreadSettings defaults = DefaultFileSettings();
    SaveHost host(unused, page.width, page.height, PatternPixels(page.width, page.height, 4, page.seed), 2, 4);
    host.request.fileName = path.c_str();
    // The request holds bare pointers to defaults and to the characters of path, so both have to
    // live until host.save() returns.
    host.request.threadSettings = &defaults;
    host.request.saveFlags = saveFlags;
    host.options.optionFlags = optionFlags;
    host.options.pageNumber = pageNumber;
    host.options.loopCount = 7;
    for (int i = 0; i < 4; ++i) host.options.palette[i] = host.paletteInfo.palette[i];
    BitmapDescriptor& prepared = host.prepared.descriptor;
    prepared.delay = page.delayMilliseconds;
    prepared.disposal = page.disposal;
    prepared.bitmapFlags = 0;
    if (page.userInput) prepared.bitmapFlags |= BITMAP_USER_INPUT;
    if (page.transparentIndex >= 0) prepared.bitmapFlags |= BITMAP_TRANSPARENT;
    // For -1 the mask gives index 255, but BITMAP_TRANSPARENT is then left off, and expected()
    // asks for no transparent colour.
    prepared.transparentColor = COLOR_INDEX_FORM | static_cast<uint32_t>(page.transparentIndex & 0xFF);
    if (!page.comment.empty()) host.setComment(page.comment);
    int32_t result = host.save();
    EXPECT_EQ(host.releaseProblem(), "");
    return result;
}

// The ASSERT checks leave only this function, so the calling test goes on after a failure here.
// The frame counts are compared first because the loop indexes both lists.
void ExpectFrames(const std::string& path, const std::vector<Frame>& expected) {
    GiflibRead read = ReadWithGiflib(path);
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(read.frames[i], expected[i]) << "frame " << i;
}

// giflib writes a file of three frames on a 4-colour global table, with the
// looping extension and a graphic control extension in front of each.
bool WriteWithGiflib(const std::string& path, const std::vector<Frame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    // Extensions belong to GIF89a, and the version has to be chosen before EGifPutScreenDesc,
    // which writes the file's signature.
    EGifSetGifVersion(gif, true);
    GifColorType colours[4];
    std::vector<Rgb> palette = TestPalette(4);
    for (int i = 0; i < 4; ++i) colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    bool ok = EGifPutScreenDesc(gif, frames[0].width, frames[0].height, 2, 0, map) == GIF_OK;
    // EGifPutScreenDesc keeps a copy of the map, so this one can be freed at once, whether or not
    // the call succeeded.
    GifFreeMapObject(map);
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    for (const Frame& frame : frames) {
        // A graphic control extension applies to the image after it, so it is written before each
        // image descriptor.
        GraphicsControlBlock control{frame.disposal, frame.userInput, frame.delay, frame.transparent};
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) == GIF_OK;
        // EGifPutLine takes a writable line and masks the pixels in place, so it is given a copy
        // and the expected frame stays untouched.
        Bytes pixels = frame.pixels;
        for (int y = 0; ok && y < frame.height; ++y)
            ok = EGifPutLine(gif, pixels.data() + y * frame.width, frame.width) == GIF_OK;
    }
    // The close stands first in the condition so that it runs even when an earlier write failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

// Every step works on the file the step before left behind, and the whole file is compared each
// time, so damage to a neighbouring page shows at the step that caused it. Pages are numbered from
// 1.
TEST(SaveOracle, ASequenceOfSavesAndDeletions) {
    TempDirectory directory;
    std::string path = directory.path("sequence.gif");
    PageToSave a{16, 12, 1, 100, 1, true, 2, ""};
    PageToSave b{16, 12, 2, 200, 2, false, -1, "bee"};
    PageToSave c{9, 7, 3, 300, 3, false, 0, ""};
    // Its 405 milliseconds test the rounding down to hundredths, and its 300-byte comment does not
    // fit in one sub-block.
    PageToSave d{16, 12, 4, 405, 0, false, 3, std::string(300, 'd')};
    PageToSave e{5, 5, 5, 70, 1, false, -1, "e"};

    ASSERT_EQ(Save(path, a, OPT_GLOBAL_PALETTE | OPT_LOOP, 1), FLT_OK);
    ExpectFrames(path, {a.expected()});
    EXPECT_EQ(ReadWithGiflib(path).loopCount, 7);
    ASSERT_EQ(Save(path, b, 0, 2), FLT_OK);
    ExpectFrames(path, {a.expected(), b.expected()});
    ASSERT_EQ(Save(path, c, OPT_INSERT_PAGE, 1), FLT_OK);
    ExpectFrames(path, {c.expected(), a.expected(), b.expected()});
    ASSERT_EQ(Save(path, d, OPT_REPLACE_PAGE, 2), FLT_OK);
    ExpectFrames(path, {c.expected(), d.expected(), b.expected()});
    ASSERT_EQ(Save(path, e, OPT_INSERT_PAGE, 1, SAVE_APPEND), FLT_OK);  // appended, not moved
    ExpectFrames(path, {c.expected(), d.expected(), b.expected(), e.expected()});
    ASSERT_EQ(DeletePageOfFile(path, 3), FLT_OK);
    ExpectFrames(path, {c.expected(), d.expected(), e.expected()});
    ASSERT_EQ(DeletePageOfFile(path, 1), FLT_OK);
    ExpectFrames(path, {d.expected(), e.expected()});
    ASSERT_EQ(Save(path, a, OPT_REPLACE_PAGE, PAGE_LAST), FLT_OK);  // the new page itself: left last
    ExpectFrames(path, {d.expected(), e.expected(), a.expected()});
    ASSERT_EQ(DeletePageOfFile(path, PAGE_LAST), FLT_OK);
    ExpectFrames(path, {d.expected(), e.expected()});
    // Page a brought the looping extension with the first save and was replaced since, and no
    // later save passed OPT_LOOP. The count has to survive as a property of the file.
    EXPECT_EQ(ReadWithGiflib(path).loopCount, 7);
}

TEST(SaveOracle, FilesGiflibWroteTakeNewAndRemovedPages) {
    TempDirectory directory;
    std::string path = directory.path("giflib.gif");
    std::vector<Frame> written;
    for (int i = 0; i < 3; ++i) {
        Frame frame;
        frame.width = 20;
        frame.height = 10;
        frame.pixels = PatternPixels(20, 10, 4, 10 + i);
        frame.delay = 10 * (i + 1);
        frame.disposal = i;
        written.push_back(frame);
    }
    ASSERT_TRUE(WriteWithGiflib(path, written));
    ExpectFrames(path, written);
    PageToSave added{20, 10, 20, 90, 1, false, 1, "added"};
    PageToSave inserted{7, 3, 21, 10, 2, true, -1, ""};
    ASSERT_EQ(Save(path, added, 0, 0, SAVE_APPEND), FLT_OK);
    ExpectFrames(path, {written[0], written[1], written[2], added.expected()});
    // Inserting at page 2 puts the new page before the old second one, so written[0] stays in
    // front.
    ASSERT_EQ(Save(path, inserted, OPT_INSERT_PAGE, 2), FLT_OK);
    ExpectFrames(path, {written[0], inserted.expected(), written[1], written[2], added.expected()});
    ASSERT_EQ(DeletePageOfFile(path, 1), FLT_OK);
    ExpectFrames(path, {inserted.expected(), written[1], written[2], added.expected()});
    ASSERT_EQ(DeletePageOfFile(path, 3), FLT_OK);
    ExpectFrames(path, {inserted.expected(), written[1], added.expected()});
}

// A page added to a file of the corpus and removed again gives back the file
// byte for byte.
TEST(SaveOracleCorpus, AFileTakesAPageAndGivesItBack) {
    std::string source = CorpusPath("animated-red-blue.gif");
    if (source.empty()) GTEST_SKIP() << "the corpus is not there";
    Bytes original = ReadFileBytes(source);
    // The signature takes 6 bytes and the logical screen descriptor 7; the byte at offset 10 is
    // read next.
    ASSERT_GE(original.size(), 13u);
    // The low three bits hold the table size less one, in bits: a value of 1 gives 2 bits, a table
    // of 4 colours.
    int tableBits = (original[10] & 7) + 1;
    TempDirectory directory;
    std::string path = directory.path("corpus.gif");
    // The test changes a copy, so the corpus file itself stays as it is.
    WriteFileBytes(path, original);
    GiflibRead before = ReadWithGiflib(path);
    ASSERT_EQ(before.failure, "");

    MemoryFiles unused;
    ThreadSettings defaults = DefaultFileSettings();
    SaveHost host(unused, 4, 4, PatternPixels(4, 4, 2, 1), tableBits, 2);
    host.request.fileName = path.c_str();
    host.request.threadSettings = &defaults;
    host.request.saveFlags = SAVE_APPEND;
    host.setComment("added");
    ASSERT_EQ(host.save(), FLT_OK);
    GiflibRead after = ReadWithGiflib(path);
    ASSERT_EQ(after.failure, "");
    ASSERT_EQ(after.frames.size(), before.frames.size() + 1);
    for (size_t i = 0; i < before.frames.size(); ++i) EXPECT_EQ(after.frames[i], before.frames[i]) << "frame " << i;
    EXPECT_EQ(after.frames.back().pixels, PatternPixels(4, 4, 2, 1));
    EXPECT_EQ(after.frames.back().comments, std::vector<std::string>{"added"});

    ASSERT_EQ(DeletePageOfFile(path, PAGE_LAST), FLT_OK);
    EXPECT_EQ(ReadFileBytes(path), original);
}
