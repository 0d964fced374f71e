// fltInfo on the corpus of files that other programs wrote, against what
// giflib reads from them: the page count, the screen, the global palette, each
// page's size and interlacing, and the loop count.
#include <gtest/gtest.h>

#if GIFFLT_WITH_GIFLIB

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/gifread/info_checks.h"

namespace {

// Compares the page descriptions with giflib's for the .gif files found under the corpus folder.
// GiflibFile opens and decodes a file in its constructor and closes it in its destructor, while
// the code under test reads the same bytes from memory under the name page.gif. A first describe
// call counts the pages and yields the file-wide facts; further calls then go through the pages
// one by one. Files that giflib cannot decode, or that hold plain text blocks, are only required
// to give a result code.
struct GiflibFile {
    explicit GiflibFile(const std::string& path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        slurped = gif != nullptr && DGifSlurp(gif) == GIF_OK;
    }
    ~GiflibFile() {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
    GifFileType* gif = nullptr;
    bool slurped = false;
};

// The loop count of the last looping extension before image `last`, or -1.
int LoopCountBefore(const GifFileType* gif, int last) {
    // Images up to and including the given index are searched, and a later match replaces an
    // earlier one.
    int count = -1;
    for (int i = 0; i <= last; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Stops one block short of the end so that the data block after the identifier exists.
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& id = image.ExtensionBlocks[b];
            const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
            if (id.Function == APPLICATION_EXT_FUNC_CODE && id.ByteCount == 11 &&
                std::memcmp(id.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3) {
                // Low byte first, and the shift binds before the or: bytes 0x2C and 0x01 give 300.
                count = data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
    }
    return count;
}

// giflib keeps plain text as an extension and not as an image, so its image count cannot be
// compared with a page count that includes text.
bool HasPlainText(const GifFileType* gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        for (int b = 0; b < gif->SavedImages[i].ExtensionBlockCount; ++b) {
            if (gif->SavedImages[i].ExtensionBlocks[b].Function == PLAINTEXT_EXT_FUNC_CODE) return true;
        }
    }
    return false;
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // With the error code overload a missing folder gives an empty range instead of an exception,
    // and the test is then skipped.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GIFFLT_CORPUS_DIR, error)) {
        if (entry.path().extension() == ".gif") paths.push_back(entry.path());
    }
    // A fixed order makes the trace of a failing run repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(CorpusInfo, CorpusIsDescribedAsGiflibReadsIt) {
    std::vector<std::filesystem::path> paths = CorpusFiles();
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << GIFFLT_CORPUS_DIR;
    // Done before the first block count is taken, so that anything it allocates is already part of
    // the baseline.
    SettleThreadSettings();
    int compared = 0;
    for (const std::filesystem::path& path : paths) {
        SCOPED_TRACE(path.filename().string());
        GiflibFile oracle(path.string());
        MemoryFiles files;
        files.put("page.gif", ReadFileBytes(path.string()));
        int32_t blocks = PixkernLiveBlocks();
        {
            // Lives in an inner block so that it is destroyed before the live blocks are compared
            // below.
            HostFile file(files);
            file.cache.cacheFlags = CACHE_COUNT_PAGES;
            int32_t result = file.describe(1);
            if (!oracle.slurped || HasPlainText(oracle.gif)) {
                // giflib gives up on the file (or counts no text pages): the
                // walk need only give a result code.
                EXPECT_TRUE(result == FLT_OK || result < 0) << result;
                continue;
            }
            const GifFileType* gif = oracle.gif;
            if (gif->ImageCount == 0) {
                EXPECT_EQ(result, FLT_ERR_FORMAT) << "a file without pages";
                continue;
            }
            ASSERT_EQ(result, FLT_OK);
            EXPECT_EQ(file.info.totalPages, gif->ImageCount);
            EXPECT_EQ(file.info.screenWidth, gif->SWidth);
            EXPECT_EQ(file.info.screenHeight, gif->SHeight);
            EXPECT_EQ((file.info.infoFlags & INFO_GLOBAL_PALETTE) != 0, gif->SColorMap != nullptr);
            if (gif->SColorMap != nullptr) {
                // The palette index goes in the low bits under a top byte of 1, so index 5 is
                // expected as 0x01000005.
                EXPECT_EQ(file.info.backgroundColor, 0x01000000u | static_cast<uint32_t>(gif->SBackGroundColor));
                for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
                    const GifColorType& color = gif->SColorMap->Colors[i];
                    const PaletteEntry& entry = file.info.palette[i];
                    // An assertion, so that a wrong palette stops at its first bad entry instead
                    // of reporting up to 256.
                    ASSERT_TRUE(entry.red == color.Red && entry.green == color.Green && entry.blue == color.Blue)
                        << "palette entry " << i;
                }
            }
            // The total has been checked, so the calls for single pages run without the counting
            // flag.
            file.cache.cacheFlags = 0;
            for (int page = 1; page <= gif->ImageCount; ++page) {
                SCOPED_TRACE(page);
                // Pages count from 1 and giflib's images from 0.
                const GifImageDesc& image = gif->SavedImages[page - 1].ImageDesc;
                ASSERT_EQ(file.describe(page), FLT_OK);
                EXPECT_EQ(file.info.pageNumber, page);
                EXPECT_EQ(file.info.width, image.Width);
                EXPECT_EQ(file.info.height, image.Height);
                EXPECT_EQ((file.info.infoFlags & INFO_INTERLACED) != 0, image.Interlace);
            }
            // After the loop file.info describes the last page, so the search also runs up to the
            // last image.
            int loopCount = LoopCountBefore(gif, gif->ImageCount - 1);
            EXPECT_EQ((file.info.infoFlags & INFO_LOOPING) != 0, loopCount >= 0);
            if (loopCount >= 0) {
                EXPECT_EQ(file.info.loopCount, loopCount);
            }
            ++compared;
        }
        EXPECT_EQ(PixkernLiveBlocks(), blocks);
    }
    // Without this, a corpus in which no file got as far as a full comparison would pass.
    EXPECT_GT(compared, 0);
}

}  // namespace

#endif
