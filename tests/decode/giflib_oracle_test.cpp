// fltLoad against giflib: files that giflib wrote decode to exactly the indices
// it was given, and every page of the corpus decodes to what giflib decodes.
#include <gtest/gtest.h>

#include "tests/decode/giflib_oracle.h"

#if GIFFLT_WITH_GIFLIB

#include <algorithm>
#include <filesystem>
#include <random>

#include "host/pixkern/pixkern_control.h"
#include "tests/support/load_fixtures.h"

namespace {

// Element i is the row number of the ith row in the file. For height 5 an interlaced image gives
// 0, 4, 2, 1, 3 and a plain one 0 to 4.
std::vector<int> StoredOrder(int height, bool interlaced) {
    if (interlaced) return InterlacedRowOrder(height);
    std::vector<int> order;
    for (int r = 0; r < height; ++r) order.push_back(r);
    return order;
}

// Both vectors are in order of delivery and element i of each belongs to the same row. They are
// copies that outlive the bitmap and the load.
struct LoadedRows {
    int32_t result;
    std::vector<int32_t> rowNumbers;
    std::vector<Bytes> rows;
};

// Loads the page the file's state stands at into an 8-bit bitmap.
LoadedRows LoadRows(HostFile& file, int width, int height, bool loadDirect) {
    HostBitmap bitmap(width, height, 8);
    PageLoad load(file, bitmap, loadDirect);
    // A braced list is evaluated from left to right, so the load has run before its pixels are
    // collected. The order of the members in LoadedRows therefore matters.
    LoadedRows loaded{load.run(), {}, DeliveredPixels(load, width)};
    for (const DeliveredRow& row : load.rows) loaded.rowNumbers.push_back(row.rowNumber);
    return loaded;
}

// Compares rows up to the first difference, which is reported alone.
void ExpectSameRows(const std::vector<Bytes>& rows, const std::vector<Bytes>& expected, size_t count,
                    const char* what) {
    // Neither size is checked here: count must not exceed the length of either vector.
    for (size_t i = 0; i < count; ++i) {
        if (rows[i] != expected[i]) {
            ADD_FAILURE() << what << ": delivery " << i << " differs";
            return;
        }
    }
}

// The page described last, in both delivery modes, against giflib's image.
// Where giflib gave up inside the image, the rows it did decode must agree.
void ExpectSameAsGiflib(HostFile& file, const GiflibImage& image) {
    // A failed ASSERT leaves only this function, and the caller goes on with its next page.
    // Stopping here avoids comparing rows of different widths.
    ASSERT_EQ(file.info.width, image.width);
    ASSERT_EQ(file.info.height, image.height);
    std::vector<int> order = StoredOrder(image.height, image.interlaced);
    LoadedRows direct = LoadRows(file, image.width, image.height, true);
    // Either side may have stopped early, so only the deliveries both have are compared.
    size_t common = std::min(direct.rows.size(), image.storedRows.size());
    ExpectSameRows(direct.rows, image.storedRows, common, "stored order");
    for (size_t i = 0; i < direct.rowNumbers.size(); ++i) EXPECT_EQ(direct.rowNumbers[i], order[i]);
    // The rest needs all rows: the loop below reads one stored row for each row of the image and
    // would run past the end of a partial one.
    if (!image.complete) return;
    EXPECT_EQ(direct.result, FLT_OK);
    EXPECT_EQ(direct.rows.size(), static_cast<size_t>(image.height));

    std::vector<Bytes> topToBottom(static_cast<size_t>(image.height));
    // Puts the stored rows in their places on the screen. At height 5 interlaced, stored row 1
    // goes to row 4.
    for (size_t i = 0; i < order.size(); ++i) topToBottom[order[i]] = image.storedRows[i];
    LoadedRows collected = LoadRows(file, image.width, image.height, false);
    EXPECT_EQ(collected.result, FLT_OK);
    // Must come before ExpectSameRows, which would index past the end if rows were missing.
    ASSERT_EQ(collected.rows.size(), topToBottom.size());
    ExpectSameRows(collected.rows, topToBottom, topToBottom.size(), "top to bottom");
}

// Colors may be at most 256 to fit a byte. The generator is taken by reference, so each call
// continues the sequence and frames get different pixels.
Bytes RandomPixels(std::mt19937& random, size_t count, int colors) {
    Bytes pixels(count);
    // The standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder gives the same pixels with every library.
    for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(random() % static_cast<uint32_t>(colors));
    return pixels;
}

// Runs of one colour, stripes and gradients: long strings and a table that
// fills up.
Bytes StructuredPixels(int width, int height, int colors) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every 13th row is a single colour, other rows divisible by 3 have stripes nine
            // pixels wide, and the rest change faster towards the right: at y = 1, x = 10 gives
            // 101 / 31 = 3 and x = 100 gives 322, before the remainder.
            int value = y % 13 == 0 ? 0 : y % 3 == 0 ? x / 9 + y / 4 : (x * x + y) / 31;
            pixels.push_back(static_cast<uint8_t>(value % colors));
        }
    }
    return pixels;
}

TEST(GiflibOracle, FilesWrittenByGiflib) {
    std::mt19937 random(7);
    for (int bits = 1; bits <= 8; ++bits) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, interlaced " << interlaced);
            int colors = 1 << bits;
            // The frames mix own and global tables, and the third has the opposite interlacing, so
            // a setting kept from the page before would show. Delay 0 still writes a control
            // extension, unlike -1.
            std::vector<OracleFrame> frames = {
                {0, 0, 37, 23, interlaced, bits, RandomPixels(random, 37 * 23, colors), 3},
                {5, 7, 160, 120, interlaced, 0, StructuredPixels(160, 120, colors), -1},
                {7, 4, 5, 3, !interlaced, bits, RandomPixels(random, 15, colors), 0},
                {0, 0, 300, 100, interlaced, 0, RandomPixels(random, 300 * 100, colors), 10},
            };
            Bytes bytes = GiflibWrite(320, 200, bits, frames);
            ASSERT_FALSE(bytes.empty());
            // The oracle reads its own file back.
            ASSERT_FALSE(GiflibRead(bytes).failed);

            MemoryFiles files;
            files.put("page.gif", bytes);
            HostFile file(files);
            for (size_t page = 1; page <= frames.size(); ++page) {
                SCOPED_TRACE(page);
                const OracleFrame& frame = frames[page - 1];
                ASSERT_EQ(file.describe(static_cast<int32_t>(page)), FLT_OK);
                ASSERT_EQ(file.info.pageNumber, static_cast<int32_t>(page));
                GiflibImage given;
                given.width = frame.width;
                given.height = frame.height;
                given.interlaced = frame.interlaced;
                given.complete = true;
                // The expected rows come from the pixels handed to the encoder, not from giflib's
                // decoder, and are put in the order the file stores them.
                for (int r : StoredOrder(frame.height, frame.interlaced)) {
                    given.storedRows.push_back(PixelRow(frame.pixels, frame.width, r));
                }
                ExpectSameAsGiflib(file, given);

                // The bitmaps used in the comparison are gone by now, so the page is loaded once
                // more to look at the descriptor's fields.
                HostBitmap bitmap(frame.width, frame.height, 8);
                PageLoad load(file, bitmap);
                ASSERT_EQ(load.run(), FLT_OK);
                EXPECT_EQ(bitmap.descriptor.left, frame.left);
                EXPECT_EQ(bitmap.descriptor.top, frame.top);
                if (frame.delay >= 0) {
                    // The file counts hundredths of a second and the descriptor thousandths: 3
                    // becomes 30.
                    EXPECT_EQ(bitmap.descriptor.delay, static_cast<uint32_t>(10 * frame.delay));
                }
                // Holds for frames with and without their own table, because both tables are
                // written with the same number of bits.
                EXPECT_EQ(bitmap.descriptor.colorCount, colors);
            }
        }
    }
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // With the error code argument, a missing directory gives an empty range instead of an
    // exception, and the test can then skip.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GIFFLT_CORPUS_DIR, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".gif") paths.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes each run go through the files in the same
    // order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Every page of every corpus file, described and then loaded in page order.
// Files that giflib rejects may give an error code, but never other pixels
// than giflib decoded before it stopped.
TEST(GiflibOracleCorpus, DecodesAsGiflibDecodes) {
    std::vector<std::filesystem::path> paths = CorpusFiles();
    if (paths.empty()) GTEST_SKIP() << "no GIF corpus at " << GIFFLT_CORPUS_DIR;
    size_t pagesCompared = 0;
    for (const std::filesystem::path& path : paths) {
        SCOPED_TRACE(path.string());
        Bytes bytes = ReadFileBytes(path.string());
        GiflibDecoding oracle = GiflibRead(bytes);
        // Taken before the inner scope opens and compared after it closes, when the host's objects
        // are destroyed, so a block still alive then is a leak.
        int32_t blocksBefore = LiveBlocksBeforeLoading();
        {
            MemoryFiles files;
            files.put("page.gif", bytes);
            HostFile file(files);
            // Index into giflib's images, which leave out plain-text pages. With image, text,
            // image, page 3 is compared with image 1.
            size_t image = 0;
            for (int32_t page = 1; page <= COUNT_ALL_PAGES; ++page) {
                if (file.describe(page) != FLT_OK) {
                    // Refusing a page is accepted only where giflib has no complete image to set
                    // against it.
                    EXPECT_TRUE(image >= oracle.images.size() || !oracle.images[image].complete)
                        << "page " << page << " cannot be described";
                    break;
                }
                // Past the end, describing still succeeds but reports another page number than the
                // one asked for.
                if (file.info.pageNumber != page) break;  // beyond the last page
                if (std::string(file.info.compression) != "LZW") continue;  // a plain-text page
                SCOPED_TRACE(page);
                if (image < oracle.images.size()) {
                    ExpectSameAsGiflib(file, oracle.images[image]);
                    pagesCompared += 1;
                } else {
                    // Giflib has nothing to compare with here. The page is loaded all the same, so
                    // that the checks for open handles and live blocks cover it.
                    LoadRows(file, file.info.width, file.info.height, true);
                }
                image += 1;
            }
            // The numbers of images can be compared only if giflib reached the trailer.
            if (!oracle.failed) {
                EXPECT_EQ(image, oracle.images.size());
            }
            EXPECT_EQ(files.openHandles(), 0);
        }
        EXPECT_EQ(PixkernLiveBlocks(), blocksBefore);
    }
    // Guards against a pass in which no page was compared at all.
    EXPECT_GT(pagesCompared, 0u);
}

}  // namespace

#else

// Leaves a skipped test in the results, so a build without giflib shows that the comparison did
// not run.
TEST(GiflibOracle, NeedsGiflib) { GTEST_SKIP() << "giflib is not part of this build; the oracle tests are left out"; }

#endif
