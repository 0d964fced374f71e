// Saves and deletions on real files through the kernel's default file
// streams, one after another on the same file.
#include <gtest/gtest.h>

#include "tests/support/fake_save_host.h"
#include "tests/support/gif_reading.h"
#include "tests/support/temp_files.h"

namespace {

struct Step {
    uint8_t pixel;
    uint32_t optionFlags;
    int32_t pageNumber;
    uint16_t delay;  // hundredths
    std::string comment;
};

int32_t SaveStep(const std::string& path, const Step& step) {
    MemoryFiles unused;  // the host's records only: the streams are the real files'
    ThreadSettings defaults = DefaultFileSettings();
    SaveHost host(unused, 5, 3, Bytes(15, step.pixel), 2, 4);
    host.request.fileName = path.c_str();
    host.request.threadSettings = &defaults;
    host.options.optionFlags = step.optionFlags;
    host.options.pageNumber = step.pageNumber;
    for (int i = 0; i < 4; ++i) host.options.palette[i] = host.paletteInfo.palette[i];
    host.prepared.descriptor.delay = step.delay * 10u;
    if (!step.comment.empty()) host.setComment(step.comment);
    int32_t result = host.save();
    EXPECT_EQ(host.releaseProblem(), "");
    return result;
}

// The pixel value, delay and comments of each image.
std::string Frames(const Bytes& file) {
    ReadGif gif = ReadGifFile(file);
    if (!gif.parsed) return "unreadable: " + gif.failure;
    std::string frames;
    for (const ReadImage& image : gif.images) {
        if (!image.decodeFailure.empty()) return "undecodable: " + image.decodeFailure;
        frames +=
            "[" + std::to_string(image.pixels.empty() ? -1 : image.pixels[0]) + " " + std::to_string(image.delay());
        for (const std::string& comment : image.comments) frames += " " + comment;
        frames += "]";
    }
    return frames;
}

}  // namespace

TEST(RealFiles, SavesAndDeletionsOneAfterAnother) {
    TempDirectory directory;
    std::string path = directory.path("pages.gif");
    EXPECT_EQ(SaveStep(path, {1, OPT_GLOBAL_PALETTE | OPT_LOOP, 1, 10, ""}), FLT_OK);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[1 10]");
    EXPECT_EQ(SaveStep(path, {2, 0, 2, 20, "two"}), FLT_OK);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[1 10][2 20 two]");
    EXPECT_EQ(SaveStep(path, {3, OPT_INSERT_PAGE, 1, 30, ""}), FLT_OK);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[3 30][1 10][2 20 two]");
    EXPECT_EQ(SaveStep(path, {0, OPT_REPLACE_PAGE, 3, 40, "zero"}), FLT_OK);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[3 30][1 10][0 40 zero]");
    EXPECT_EQ(DeletePageOfFile(path, 2), FLT_OK);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[3 30][0 40 zero]");
    EXPECT_EQ(SaveStep(path, {1, OPT_INSERT_PAGE, 0, 50, ""}), 0);  // no page 0: the page stays last
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[3 30][0 40 zero][1 50]");
    EXPECT_EQ(DeletePageOfFile(path, PAGE_LAST), FLT_OK);
    EXPECT_EQ(DeletePageOfFile(path, 3), FLT_ERR_PAGE);
    EXPECT_EQ(Frames(ReadFileBytes(path)), "[3 30][0 40 zero]");
    ReadGif gif = ReadGifFile(ReadFileBytes(path));
    EXPECT_TRUE(gif.looping);
}

// The default open does not empty a file: a new file written over a longer
// one keeps the old bytes behind its trailer, where no reader goes.
TEST(RealFiles, ANewFileOverALongerOne) {
    TempDirectory directory;
    std::string path = directory.path("pages.gif");
    Bytes old(3000, 0xEE);
    WriteFileBytes(path, old);
    EXPECT_EQ(SaveStep(path, {2, 0, 1, 5, ""}), FLT_OK);
    Bytes bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), old.size());
    EXPECT_EQ(Frames(bytes), "[2 5]");
    // Not a GIF file at all: nothing to add a page to, and it stays as it was.
    WriteFileBytes(path, old);
    EXPECT_EQ(SaveStep(path, {2, 0, 2, 5, ""}), FLT_ERR_FORMAT);
    EXPECT_EQ(ReadFileBytes(path), old);
}
