// The host's own pieces that the end-to-end tests reach only indirectly: its
// file streams, new output files, page-name patterns, the median cut and the
// screen compositor.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "frame/kernel_library.h"
#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/file_streams.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_names.h"
#include "host/gifpage/page_options.h"
#include "host/gifpage/quantiser.h"
#include "host/gifpage/screen_compositor.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, removed with all its contents at the end. The folder's name
// carries the test's name but not its suite, so tests that may run at the same time need different
// names even across the aliases below.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("gifpage-host-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the test goes on. Binary mode keeps them exact on Windows.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string here; a test that must tell the two apart looks at
    // Names.
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to be comparable with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder_;
};

using FileStreams = ScratchFolder;

TEST_F(FileStreams, CreateModeEmptiesAnOlderFileAndReadWriteKeepsIt) {
    Put("old.gif", "0123456789");
    ThreadSettings settings = FileStreamSettings();
    int32_t handle = settings.ioOpen(Path("old.gif").c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0);
    ASSERT_NE(handle, STREAM_OPEN_FAILED);
    EXPECT_EQ(settings.ioWrite(handle, "ab", 2, 0), 2);
    settings.ioClose(handle, 0);
    // Without the create mode, writing starts at position 0 and the rest stays: two of ten bytes
    // are replaced.
    EXPECT_EQ(Get("old.gif"), "ab23456789");

    handle = settings.ioOpen(Path("old.gif").c_str(), STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE,
                             STREAM_PERMIT_READ, 0);
    ASSERT_NE(handle, STREAM_OPEN_FAILED);
    EXPECT_EQ(settings.ioWrite(handle, "xyz", 3, 0), 3);
    settings.ioClose(handle, 0);
    // Had the old contents been kept, the file would now hold xyz3456789.
    EXPECT_EQ(Get("old.gif"), "xyz");
}

TEST_F(FileStreams, ZeroLengthWriteCutsAtThePosition) {
    Put("long.gif", "0123456789");
    ThreadSettings settings = FileStreamSettings();
    int32_t handle = settings.ioOpen(Path("long.gif").c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, 0);
    ASSERT_NE(handle, STREAM_OPEN_FAILED);
    EXPECT_EQ(settings.ioSeek(handle, 4, STREAM_ORIGIN_START, 0), 4);
    // A count of 0 reads nothing from the buffer, so null is accepted; the call ends the file at
    // position 4 and returns 0, the bytes written.
    EXPECT_EQ(settings.ioWrite(handle, nullptr, 0, 0), 0);
    // Seeking to the end returns the new position, which is the length after the cut.
    EXPECT_EQ(settings.ioSeek(handle, 0, STREAM_ORIGIN_END, 0), 4);
    settings.ioClose(handle, 0);
    EXPECT_EQ(Get("long.gif"), "0123");
    EXPECT_EQ(settings.ioOpen(Path("missing.gif").c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0),
              STREAM_OPEN_FAILED);
}

// The same calls through a file held in memory and through the file itself
// give the same results, bytes and positions.
TEST_F(FileStreams, AFileInMemoryAnswersAsTheFileItself) {
    Put("small.gif", "GIF89a0123456789");
    std::string name = Path("small.gif");
    struct Call {
        char op;  // r: read, s: seek, w: write
        int32_t count;
        int32_t origin;
    };
    // The file has 16 bytes. The first steps move to 4, try a negative count, seek to 3, read to
    // 8, step back to 6 and read to 9; from there -20 would land before the start. Seeking -4 from
    // the end gives 12, so the read of 99 gets only 6789. Position 46 lies past the end, and
    // adding 0x7FFFFFFF to it exceeds 32 bits. The rest writes through a read handle, reads
    // nothing, and seeks with an unknown origin.
    const Call calls[] = {
        {'r', 4, 0},
        {'r', -1, 0},
        {'s', 3, STREAM_ORIGIN_START},
        {'r', 5, 0},
        {'s', -2, STREAM_ORIGIN_CURRENT},
        {'r', 3, 0},
        {'s', -20, STREAM_ORIGIN_CURRENT},
        {'r', 2, 0},
        {'s', -4, STREAM_ORIGIN_END},
        {'r', 99, 0},
        {'r', 1, 0},
        {'s', 30, STREAM_ORIGIN_END},
        {'r', 4, 0},
        {'s', 0x7FFFFFFF, STREAM_ORIGIN_CURRENT},
        {'w', 2, 0},
        {'w', 0, 0},
        {'s', 0, STREAM_ORIGIN_START},
        {'r', 0, 0},
        {'s', 7, 9},
        {'r', 16, 0},
    };
    // Each result is kept as text, the count followed by the bytes read, so one vector comparison
    // covers return values, data and, through the later reads, positions. The user-data words come
    // from the settings because the copy in memory is reached through them.
    auto run = [&](ThreadSettings& settings) {
        std::vector<std::string> results;
        int32_t handle = settings.ioOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, settings.openUserData);
        // Opened before the calls and first read after them: if the two handles shared a position,
        // its read would not begin with GIF.
        int32_t other = settings.ioOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, settings.openUserData);
        EXPECT_NE(handle, STREAM_OPEN_FAILED);
        EXPECT_NE(other, handle);
        for (const Call& call : calls) {
            // Larger than the longest read asked for, 99 bytes.
            char buffer[128] = {};
            int32_t result = 0;
            if (call.op == 'r') result = settings.ioRead(handle, buffer, call.count, settings.readUserData);
            if (call.op == 's') result = settings.ioSeek(handle, call.count, call.origin, settings.seekUserData);
            if (call.op == 'w') result = settings.ioWrite(handle, "xy", call.count, settings.writeUserData);
            // A failed call returns a negative number, which must not become a string length.
            results.push_back(std::to_string(result) + ":" + std::string(buffer, result > 0 ? result : 0));
        }
        // The second handle keeps a position of its own.
        char first[4] = {};
        results.push_back(std::to_string(settings.ioRead(other, first, 3, settings.readUserData)) + first);
        results.push_back(std::to_string(settings.ioClose(other, settings.closeUserData)));
        results.push_back(std::to_string(settings.ioClose(handle, settings.closeUserData)));
        return results;
    };
    ThreadSettings onDisk = FileStreamSettings();
    // The run on the real file comes first, since the file is deleted before the copy answers.
    std::vector<std::string> fromFile = run(onDisk);
    ThreadSettings settings = FileStreamSettings();
    {
        // The object redirects the callbacks in settings and puts them back when the block ends,
        // so settings must outlive it.
        FileInMemory memory(&settings, name);
        ASSERT_TRUE(memory.held());
        std::filesystem::remove(name);  // from here only the copy can answer
        EXPECT_EQ(run(settings), fromFile);
        // Equal runs could both be wrong in the same way, so one result is also checked against a
        // fixed value.
        EXPECT_EQ(fromFile[0], "4:GIF8");
        // Another name, and an open for writing, reach the files themselves.
        EXPECT_EQ(settings.ioOpen(name.c_str(), STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE, settings.openUserData),
                  STREAM_OPEN_FAILED);
        EXPECT_EQ(
            settings.ioOpen(Path("other.gif").c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, settings.openUserData),
            STREAM_OPEN_FAILED);
    }
    EXPECT_EQ(settings.openUserData, 0u);  // the user-data words as they were
    // The file itself is gone and the copy no longer answers, so the name cannot be opened.
    EXPECT_EQ(settings.ioOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0), STREAM_OPEN_FAILED);
}

TEST_F(FileStreams, OnlyASmallRegularFileIsHeldInMemory) {
    // One byte above the limit, while the next file has exactly the limit, which is still
    // accepted.
    Put("large.gif", std::string(static_cast<size_t>(LARGEST_FILE_IN_MEMORY) + 1, 'x'));
    Put("limit.gif", std::string(static_cast<size_t>(LARGEST_FILE_IN_MEMORY), 'x'));
    ThreadSettings settings = FileStreamSettings();
    // Each object lives only to the end of its statement, so the next one starts from restored
    // settings; the final check shows that nothing stayed behind.
    EXPECT_TRUE(FileInMemory(&settings, Path("limit.gif")).held());
    EXPECT_FALSE(FileInMemory(&settings, Path("large.gif")).held());
    EXPECT_FALSE(FileInMemory(&settings, Path("missing.gif")).held());
    EXPECT_FALSE(FileInMemory(&settings, folder_.string()).held());
    EXPECT_EQ(settings.openUserData, 0u);
}

using OutputFiles = ScratchFolder;

TEST_F(OutputFiles, OnlyACommittedFileReachesItsName) {
    Put("keep.gif", "older");
    {
        OutputFile output(Path("keep.gif"));
        std::ofstream(output.temporaryName(), std::ios::binary) << "partial";
        // While the output is uncommitted, the older file and the temporary one stand side by side
        // in the folder. The end of the block drops the temporary one.
        EXPECT_EQ(Names().size(), 2u);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.gif"});
    EXPECT_EQ(Get("keep.gif"), "older");

    // WriteNewFile commits by itself: the new bytes replace the older ones and no temporary file
    // remains.
    WriteNewFile(Path("keep.gif"), {'n', 'e', 'w'});
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.gif"});
    EXPECT_EQ(Get("keep.gif"), "new");
}

TEST_F(OutputFiles, ASafeEditWritesACopyAndOnlyCommitReplacesTheFile) {
    Put("anim.gif", "0123456789");
    {
        EditTarget edit(Path("anim.gif"), true);
        EXPECT_NE(edit.name(), Path("anim.gif"));
        // Append mode makes the starting contents visible: a copy that began empty would give only
        // AB after the commit, not 0123456789AB.
        std::ofstream(edit.name(), std::ios::binary | std::ios::app) << "AB";
        EXPECT_EQ(Get("anim.gif"), "0123456789");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"anim.gif"});
    EditTarget edit(Path("anim.gif"), true);
    std::ofstream(edit.name(), std::ios::binary | std::ios::app) << "AB";
    edit.Commit();
    EXPECT_EQ(Get("anim.gif"), "0123456789AB");
    // Checked while edit is still alive, so it is Commit, not the destructor, that leaves no
    // temporary file.
    EXPECT_EQ(Names(), std::vector<std::string>{"anim.gif"});
    // Without the safe mode the edit works on the file itself, and the name is the one given.
    EXPECT_EQ(EditTarget(Path("anim.gif"), false).name(), Path("anim.gif"));
}

TEST_F(OutputFiles, AFolderThatCannotBeWrittenFailsBeforeAnyFile) {
    // The constructor itself throws, so a caller learns of the missing folder before it has any
    // data to write. The folder is not created on the way either.
    EXPECT_THROW(OutputFile(Path("no/such/folder/out.gif")), HostFailure);
    EXPECT_TRUE(Names().empty());
}

TEST(PageNames, OnlyOnePageNumberAndNoOtherConversion) {
    EXPECT_EQ(PageName("page-%d.png", 12), "page-12.png");
    EXPECT_EQ(PageName("page-%03d.png", 7), "page-007.png");
    // A doubled percent sign stands for one literal percent and does not count as a conversion, so
    // the pattern still has exactly one page number.
    EXPECT_EQ(PageName("100%%-%d.png", 2), "100%-2.png");
    EXPECT_NO_THROW(CheckPageNamePattern("a/%d.pgm"));
    // The refused patterns have no page number, two of them, another conversion, a percent sign
    // left open at the end, or a precision. A width as in %03d is allowed.
    for (const char* bad : {"page.png", "%d-%d.png", "%s.png", "%n%d.png", "%x.png", "%d%", "%5.2d.png"}) {
        EXPECT_THROW(CheckPageNamePattern(bad), UsageError) << bad;
    }
}

TEST(CommandLines, NumbersDisposalsAndDelays) {
    EXPECT_EQ(ParseNumber("12", 1, 20, "n"), 12);
    // The whole text must be a decimal number, so 3x and 0x10 fail although they begin with
    // digits. 21 is well formed and fails only on the range, and 99999999999 does not fit in 32
    // bits.
    for (const char* bad : {"", "3x", "x3", "+", "99999999999", "0x10", "21"}) {
        EXPECT_THROW(ParseNumber(bad, 0, 20, "n"), UsageError) << bad;
    }
    EXPECT_EQ(ParseDisposal("none"), 1);
    EXPECT_EQ(ParseDisposal("background"), 2);
    EXPECT_EQ(ParseDisposal("previous"), 3);
    EXPECT_EQ(ParseDisposal("unspecified"), 0);
    // A plain number is accepted up to 7, the largest value of the three-bit disposal field in a
    // GIF.
    EXPECT_EQ(ParseDisposal("7"), 7);
    EXPECT_THROW(ParseDisposal("8"), UsageError);
    EXPECT_THROW(ParseDisposal("Background"), UsageError);
    EXPECT_EQ(ParseDelays("100,50,0"), (std::vector<uint32_t>{100, 50, 0}));
    EXPECT_THROW(ParseDelays("100,,50"), UsageError);
    // A GIF stores a delay as a 16-bit count of hundredths of a second, so 655350 milliseconds is
    // the most it can hold; this is one more.
    EXPECT_THROW(ParseDelays("655351"), UsageError);
    int32_t width = 0;
    int32_t height = 0;
    ParseScreenSize("320x200", &width, &height);
    // Both results in one number: 320 * 1000 + 200. Swapped values would give 200320.
    EXPECT_EQ(width * 1000 + height, 320200);
    EXPECT_THROW(ParseScreenSize("320", &width, &height), UsageError);
    // Stored delays are multiples of ten: 5 goes up to 10, 44 down to 40, and 120 is kept.
    EXPECT_EQ(StoredDelay(5, "test"), 10u);
    EXPECT_EQ(StoredDelay(44, "test"), 40u);
    EXPECT_EQ(StoredDelay(120, "test"), 120u);
}

// Builds a picture from colours written as 0xRRGGBBAA, row by row. The list must hold width *
// height colours; nothing here checks it.
RgbaImage Picture(int32_t width, int32_t height, const std::vector<uint32_t>& colors) {
    RgbaImage picture{width, height, {}};
    for (uint32_t color : colors) {
        picture.pixels.insert(picture.pixels.end(),
                              {static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color >> 16),
                               static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)});
    }
    return picture;
}

TEST(ColorReduction, FewColoursStayExactInFirstSeenOrderAndTransparencyGetsIndexZero) {
    RgbaImage picture = Picture(4, 1, {0xFF0000FF, 0x00000000, 0x00FF00FF, 0xFF0000FF});
    // The picture needs three entries, transparent at 0, red at 1 and green at 2, which fit the
    // limit of 4. The palette is therefore exact and the second red pixel reuses index 1.
    PagePalette palette = BuildPalette(picture, 4);
    ASSERT_TRUE(palette.exact);
    ASSERT_EQ(palette.transparentIndex, std::optional<uint8_t>(0));
    ASSERT_EQ(palette.entries.size(), 3u);
    EXPECT_EQ(palette.entries[1].red, 255);
    EXPECT_EQ(palette.entries[2].green, 255);
    PagePixels pixels = MapToPalette(picture, palette, false);
    EXPECT_EQ(pixels.indices, (std::vector<uint8_t>{1, 0, 2, 1}));
    // A spare index elsewhere serves as the transparent one as well.
    palette.entries[0] = PaletteEntry{9, 9, 9, 0};
    // This entry gets index 3, the one set as transparent on the next line. Entry 0 has become an
    // ordinary colour that no pixel has, so 0 must vanish from the mapping.
    palette.entries.push_back(PaletteEntry{0, 0, 0, 0});
    palette.transparentIndex = 3;
    EXPECT_EQ(MapToPalette(picture, palette, false).indices, (std::vector<uint8_t>{1, 3, 2, 1}));
}

TEST(ColorReduction, AColourAfterAClearPixelOfTheSameRgbIsCounted) {
    // PNG writers often keep a colour under alpha 0: here red and green each
    // come only after a clear pixel of their own colour.
    RgbaImage picture = Picture(4, 1, {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x00FF00FF});
    // A pixel of alpha 0 counts only as transparency, whatever its RGB. Were its RGB remembered as
    // seen, the opaque red and green that follow would be missed.
    PaletteNeeds needs = CountPaletteNeeds(picture, 256);
    EXPECT_EQ(needs.colors, 2u);
    EXPECT_TRUE(needs.transparent);
    // The transparent entry is added to the colours: 2 + 1.
    EXPECT_EQ(needs.entries(), 3u);
}

TEST(ColorReduction, MedianCutKeepsWithinTheLimitAndSeparatesDistantColours) {
    // 512 greys and one pure red: 256 entries at most, and red keeps an entry
    // of its own however few pixels it has.
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < 512; ++i) {
        // Each value from 0 to 255 appears twice, told apart by the lowest bit of blue: i = 5
        // gives red 2, green 2, blue 1. That makes 512 different colours, so the limit of 256
        // forces a real reduction.
        uint32_t grey = i / 2;
        colors.push_back((grey << 24) | (grey << 16) | ((i & 1) << 8) | 0xFF);
    }
    colors.push_back(0xFF0000FF);
    RgbaImage picture = Picture(static_cast<int32_t>(colors.size()), 1, colors);
    std::unique_ptr<Quantiser> quantiser = MakeMedianCutQuantiser();
    quantiser->Add(picture);
    std::shared_ptr<ReducedColors> reduced = quantiser->Reduce(256);
    EXPECT_LE(reduced->entries().size(), 256u);
    // The lower bound catches a reduction that keeps the limit by wasting most of the entries.
    EXPECT_GE(reduced->entries().size(), 200u);
    std::vector<uint8_t> indices;
    reduced->Map(picture, false, 0, 0, &indices);
    // Red was added last, so the last index is the one it was mapped to.
    const PaletteEntry& red = reduced->entries()[indices.back()];
    EXPECT_EQ(red.red, 255);
    EXPECT_EQ(red.green, 0);
    // Every grey lands within a few steps of its own value.
    for (size_t i = 0; i + 1 < colors.size(); ++i) {
        // The top byte of the packed colour is its red channel, the only one compared here.
        EXPECT_NEAR(reduced->entries()[indices[i]].red, static_cast<int>(colors[i] >> 24), 2) << i;
    }
}

TEST(ColorReduction, TheBuildsQuantiserReducesAndDithersWithinTheLimit) {
    // A grey ramp of 1024 shades in 16 entries: every pixel near its shade,
    // and the dithered mapping differs from the plain one.
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < 1024; ++i) {
        // The 1024 pixels of the 64 by 16 picture hold 256 shades, four pixels each, far more than
        // 16 entries can keep exactly.
        uint32_t grey = i / 4;
        colors.push_back((grey << 24) | (grey << 16) | (grey << 8) | 0xFF);
    }
    RgbaImage picture = Picture(64, 16, colors);
    PagePalette palette = BuildPalette(picture, 16);
    EXPECT_FALSE(palette.exact);
    EXPECT_LE(palette.entries.size(), 16u);
    PagePixels plain = MapToPalette(picture, palette, false);
    PagePixels dithered = MapToPalette(picture, palette, true);
    EXPECT_NE(plain.indices, dithered.indices);
    for (size_t i = 0; i < colors.size(); ++i) {
        // An assertion rather than an expectation, because the next line uses the index to reach
        // into the entries.
        ASSERT_LT(plain.indices[i], palette.entries.size());
        // Sixteen entries spread evenly over 256 shades lie 16 apart, so a pixel would be about 8
        // from its entry; 24 leaves room for an uneven spread.
        EXPECT_NEAR(palette.entries[plain.indices[i]].red, static_cast<int>(colors[i] >> 24), 24) << i;
    }
}

TEST(FileTroubles, TheWordsForFilesThatAreNotGif) {
    // The temporary folder serves both cases: as a folder that exists, and as the place of a file
    // name that should not.
    std::string folder = fs::temp_directory_path().string();
    EXPECT_EQ(FileTrouble(folder + "/gifpage-no-such-file.gif"),
              folder + "/gifpage-no-such-file.gif: no such file");
    EXPECT_EQ(FileTrouble(folder), folder + " is a folder, not a GIF file");
    EXPECT_EQ(CountOf(1, "page", "pages"), "1 page");
    EXPECT_EQ(CountOf(0, "page", "pages"), "0 pages");
}

// Makes a page filled with a single colour index. Only palette entries 1 and 2 are set, so the
// index passed should be one of them.
PageImage Page(int32_t left, int32_t top, int32_t width, int32_t height, uint8_t index, int32_t disposal) {
    PageImage page;
    page.left = left;
    page.top = top;
    page.width = width;
    page.height = height;
    // One index for each pixel of the page, including those that will lie off the screen.
    page.indices.assign(static_cast<size_t>(width * height), index);
    // The entry's fields come in the order blue, green, red, so 255 in third place is red.
    page.palette[1] = PaletteEntry{0, 0, 255, 0};  // red
    page.palette[2] = PaletteEntry{255, 0, 0, 0};  // blue
    page.disposal = disposal;
    return page;
}

uint32_t PixelAt(const RgbaImage& screen, int32_t x, int32_t y) {
    // Rows follow each other without padding, four bytes to a pixel: on a screen 3 wide, pixel (2,
    // 0) starts at byte 8. The coordinates must lie on the screen.
    const uint8_t* p = &screen.pixels[(static_cast<size_t>(y) * screen.width + x) * 4];
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(ScreenCompositing, DisposalMethodsAndTransparentPixels) {
    ScreenCompositor compositor(3, 1);
    EXPECT_EQ(PixelAt(compositor.Draw(Page(0, 0, 1, 1, 1, 1)), 0, 0), 0xFF0000FFu);
    // The first page stays (1); the second is cleared after it is shown (2).
    const RgbaImage& second = compositor.Draw(Page(1, 0, 1, 1, 2, 2));
    EXPECT_EQ(PixelAt(second, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(second, 1, 0), 0x0000FFFFu);
    // No page has reached this pixel yet, so all four bytes are 0, alpha included.
    EXPECT_EQ(PixelAt(second, 2, 0), 0u);
    // A page that reaches off the screen is clipped; one restored to what was
    // before it (3) leaves no trace on the next.
    const RgbaImage& third = compositor.Draw(Page(2, 0, 5, 3, 1, 3));
    // The second page was blue here in its own result and is gone now, so a page's disposal takes
    // effect when the next page is drawn.
    EXPECT_EQ(PixelAt(third, 1, 0), 0u);
    // The page is 5 by 3 but starts at column 2 of a 3 by 1 screen, so a single pixel of it is
    // visible.
    EXPECT_EQ(PixelAt(third, 2, 0), 0xFF0000FFu);
    // Index 2 would paint blue, but it is marked transparent below, so the page draws nothing and
    // the red of the first page must show through.
    PageImage clear = Page(0, 0, 1, 1, 2, 0);
    clear.transparent = true;
    clear.transparentIndex = 2;
    const RgbaImage& fourth = compositor.Draw(clear);
    EXPECT_EQ(PixelAt(fourth, 0, 0), 0xFF0000FFu);
    // The third page covered this pixel, and its disposal brought back the empty state from before
    // it.
    EXPECT_EQ(PixelAt(fourth, 2, 0), 0u);
}

}  // namespace
