// Describing and loading the pages of an animation in order: each step reads
// only the page it is at, resuming where the page loaded before ended.
#include <gtest/gtest.h>

#include "host/pixkern/pixkern_control.h"
#include "tests/lzw_decoder/code_writer.h"
#include "tests/support/load_fixtures.h"

namespace {

struct StepReads {
    int32_t reads;
    int32_t seeks;
    int32_t firstPosition;  // where the step's first seek went
};

// Tallies the log from index `from` to its end, so a caller notes files.log().size() before a step
// and passes it in afterwards. firstPosition takes the result of the first seek and stays -1 when
// the step made none.
StepReads ReadsSince(const MemoryFiles& files, size_t from) {
    StepReads step{0, 0, -1};
    for (size_t i = from; i < files.log().size(); ++i) {
        const StreamCall& call = files.log()[i];
        if (call.op == StreamOp::Read) step.reads += 1;
        if (call.op == StreamOp::Seek) {
            if (step.seeks == 0) step.firstPosition = call.result;
            step.seeks += 1;
        }
    }
    return step;
}

TEST(PageWalk, TwoHundredPagesOneStepEach) {
    const int pages = 200, width = 3, height = 2;
    GifBuilder builder;
    builder.header().screen(width, height, 16).colorTable(16).loop(0);
    std::vector<Bytes> pixels;
    std::vector<int32_t> pageStarts;
    std::vector<int32_t> descriptorEnds;  // where the host's handle is left
    for (int page = 0; page < pages; ++page) {
        pixels.push_back(PatternPixels(width, height, 16));
        for (uint8_t& pixel : pixels.back()) pixel = static_cast<uint8_t>((pixel + page) % 16);
        pageStarts.push_back(static_cast<int32_t>(builder.size()));
        // Now and then a page laid out unlike the one before it.
        if (page % 50 == 49) builder.comment("a page with a comment in front of it");
        builder.graphicControl(0x04, static_cast<uint16_t>(page), 0);
        descriptorEnds.push_back(static_cast<int32_t>(builder.size()) + 10);
        builder.image(width, height, pixels.back(), 4);
    }
    builder.trailer();
    MemoryFiles files;
    files.put("anim.gif", builder.build());
    int32_t blocksBefore = LiveBlocksBeforeLoading();
    {
        HostFile file(files, "anim.gif");
        HostBitmap bitmap(width, height, 8);
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            int32_t handle = files.openForHost("anim.gif");
            size_t describeStart = files.log().size();
            ASSERT_EQ(file.describeThrough(handle, page), FLT_OK);
            StepReads description = ReadsSince(files, describeStart);
            int32_t handleAt = MemoryFiles::Seek(handle, 0, STREAM_ORIGIN_CURRENT, files.settings()->seekUserData);
            files.closeForHost(handle);
            ASSERT_EQ(file.info.pageNumber, page);
            bool laidOutLikeTheLast = (page - 1) % 50 != 49;
            EXPECT_EQ(handleAt, descriptorEnds[page - 1]);
            if (page > 1) {
                // From the end of the page loaded last, in one read of the
                // blocks that a page like the last one has in front of its
                // table: the handle is left where that read ended. A page
                // laid out otherwise takes a second read and a seek back.
                EXPECT_EQ(description.firstPosition, pageStarts[page - 1]);
                EXPECT_EQ(description.reads, laidOutLikeTheLast ? 1 : 2);
                EXPECT_EQ(description.seeks, laidOutLikeTheLast ? 1 : 2);
            }

            size_t loadStart = files.log().size();
            PageLoad load(file, bitmap);
            ASSERT_EQ(load.run(), FLT_OK);
            StepReads loading = ReadsSince(files, loadStart);
            EXPECT_EQ(loading.reads, 1);
            EXPECT_LE(loading.seeks, 1);  // none while the page lies close behind the file's start
            EXPECT_EQ(bitmap.descriptor.delay, static_cast<uint32_t>(10 * (page - 1)));
            ASSERT_EQ(load.rows.size(), 2u);
            EXPECT_EQ(DeliveredPixels(load, width)[1], PixelRow(pixels[page - 1], width, 1));
            int32_t next = page < pages ? pageStarts[page] : static_cast<int32_t>(files.get("anim.gif").size()) - 1;
            EXPECT_EQ(ResumeOffset(file), next);
        }
        EXPECT_EQ(files.openHandles(), 0);
    }
    EXPECT_EQ(PixkernLiveBlocks(), blocksBefore);
}

// A load reads ahead about as much as the page loaded before it had, with a
// quarter more and a kilobyte: a page of one colour, after another, is read
// in a piece of about that size instead of a byte and a quarter a pixel.
TEST(PageWalk, ALoadReadsAboutAsMuchAsThePageBeforeHad) {
    const int side = 64, pages = 3;
    // Colour 3 throughout, each code one pixel longer than the one before.
    CodeWriter codes(4);
    codes.clear().code(3);
    for (int pixels = 1; pixels < side * side; pixels += codes.nextCode() - codes.clearCode()) {
        codes.code(codes.nextCode());
    }
    codes.end();
    GifBuilder builder;
    builder.header().screen(side, side, 16).colorTable(16);
    for (int page = 0; page < pages; ++page) builder.imageDescriptor(0, 0, side, side).imageData(4, codes.bytes());
    builder.trailer();
    MemoryFiles files;
    files.put("flat.gif", builder.build());
    HostFile file(files, "flat.gif");
    HostBitmap bitmap(side, side, 8);
    std::vector<int32_t> firstReads;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(file.describe(page), FLT_OK);
        size_t loadStart = files.log().size();
        PageLoad load(file, bitmap);
        ASSERT_EQ(load.run(), FLT_OK);
        ASSERT_EQ(load.rows.size(), static_cast<size_t>(side));
        EXPECT_EQ(DeliveredPixels(load, side)[side - 1], Bytes(side, 3));
        for (size_t i = loadStart; i < files.log().size(); ++i) {
            if (files.log()[i].op == StreamOp::Read) {
                firstReads.push_back(files.log()[i].argument);
                break;
            }
        }
    }
    ASSERT_EQ(firstReads.size(), static_cast<size_t>(pages));
    ASSERT_LT(codes.bytes().size(), 200u);
    EXPECT_GE(firstReads[0], side * side + side * side / 4);
    EXPECT_LT(firstReads[1], 2048);
    EXPECT_LT(firstReads[2], 2048);
}

// Loading a page again, or another page after describing it, uses the state
// as it stands: the page described is the page loaded.
TEST(PageWalk, DescribingAnEarlierPageAfterALoad) {
    Bytes first = PatternPixels(2, 2, 16), second = PatternPixels(2, 2, 5);
    MemoryFiles files;
    files.put("page.gif", GifBuilder()
                              .header()
                              .screen(2, 2, 16)
                              .colorTable(16)
                              .image(2, 2, first, 4)
                              .image(2, 2, second, 4)
                              .trailer()
                              .build());
    HostFile file(files);
    HostBitmap bitmap(2, 2, 8);
    ASSERT_EQ(file.describe(2), FLT_OK);
    // One PageLoad serves all four loads, so state left by an earlier run is part of what is
    // tested.
    PageLoad load(file, bitmap);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(DeliveredPixels(load, 2)[0], PixelRow(second, 2, 0));
    ASSERT_EQ(file.describe(1), FLT_OK);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(DeliveredPixels(load, 2)[0], PixelRow(first, 2, 0));
    // No describe comes between this run and the last, so page 1 must be delivered again.
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(DeliveredPixels(load, 2)[1], PixelRow(first, 2, 1));
    ASSERT_EQ(file.describe(2), FLT_OK);
    ASSERT_EQ(load.run(), FLT_OK);
    EXPECT_EQ(DeliveredPixels(load, 2)[1], PixelRow(second, 2, 1));
}

}  // namespace
