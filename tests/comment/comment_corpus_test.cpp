// Comments in real files: giflib reads each corpus file, adds comments in
// front of some of its pages and after the last, and writes it again; the
// plug-in must find the comment in force for every page of what giflib wrote.
#if GIFFLT_GIFLIB_ORACLE

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"

// giflib's writer keeps only the last image's local colour map and loses the
// others; that leak is giflib's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgif.so"; }

namespace {

const char AFTER_LAST[] = "after the last page";

// Page 1 has a comment longer than one sub-block; every other odd page a
// short one; even pages have none and keep the one before.
std::string CommentOfPage(int page) {
    if (page == 1) {
        std::string text;
        for (int i = 0; i < 600; ++i) text.push_back(static_cast<char>(' ' + (i * 13) % 95));
        return text;
    }
    return page % 2 == 1 ? "comment of page " + std::to_string(page) : "";
}

std::string CommentInForce(int page, int pageCount) {
    if (page > pageCount) return AFTER_LAST;
    return CommentOfPage(page % 2 == 1 ? page : page - 1);
}

void AddComment(int* count, ExtensionBlock** blocks, const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 255) {
        size_t size = std::min<size_t>(255, text.size() - at);
        std::string piece = text.substr(at, size);
        GifAddExtensionBlock(count, blocks, at == 0 ? COMMENT_EXT_FUNC_CODE : CONTINUE_EXT_FUNC_CODE,
                             static_cast<unsigned int>(size),
                             reinterpret_cast<unsigned char*>(piece.data()));
    }
}

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), data, data + length);
    return length;
}

bool WriteExtensions(GifFileType* out, const ExtensionBlock* blocks, int count) {
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        if (block.Function != CONTINUE_EXT_FUNC_CODE && EGifPutExtensionLeader(out, block.Function) != GIF_OK) {
            return false;
        }
        if (EGifPutExtensionBlock(out, block.ByteCount, block.Bytes) != GIF_OK) return false;
        bool last = i == count - 1 || blocks[i + 1].Function != CONTINUE_EXT_FUNC_CODE;
        if (last && EGifPutExtensionTrailer(out) != GIF_OK) return false;
    }
    return true;
}

// Writes what giflib read, images not interlaced.
bool WriteGif(const GifFileType* in, GifFileType* out) {
    EGifSetGifVersion(out, true);
    if (EGifPutScreenDesc(out, in->SWidth, in->SHeight, in->SColorResolution, in->SBackGroundColor,
                          in->SColorMap) != GIF_OK) {
        return false;
    }
    for (int i = 0; i < in->ImageCount; ++i) {
        const SavedImage& image = in->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        if (!WriteExtensions(out, image.ExtensionBlocks, image.ExtensionBlockCount)) return false;
        if (EGifPutImageDesc(out, desc.Left, desc.Top, desc.Width, desc.Height, false, desc.ColorMap) != GIF_OK) {
            return false;
        }
        for (int row = 0; row < desc.Height; ++row) {
            if (EGifPutLine(out, image.RasterBits + static_cast<size_t>(row) * desc.Width, desc.Width) != GIF_OK) {
                return false;
            }
        }
    }
    return WriteExtensions(out, in->ExtensionBlocks, in->ExtensionBlockCount);
}

// The file rewritten by giflib with the comments added; empty when giflib
// cannot read it or it has no image.
Bytes CommentedByGiflib(const std::string& path, int* pageCount) {
    Bytes written;
    int error = 0;
    GifFileType* in = DGifOpenFileName(path.c_str(), &error);
    if (in == nullptr) return written;
    if (DGifSlurp(in) != GIF_OK || in->ImageCount == 0) {
        DGifCloseFile(in, &error);
        return written;
    }
    *pageCount = in->ImageCount;
    for (int i = 0; i < in->ImageCount; ++i) {
        SavedImage& image = in->SavedImages[i];
        std::string text = CommentOfPage(i + 1);
        if (!text.empty()) AddComment(&image.ExtensionBlockCount, &image.ExtensionBlocks, text);
    }
    AddComment(&in->ExtensionBlockCount, &in->ExtensionBlocks, AFTER_LAST);
    GifFileType* out = EGifOpen(&written, WriteToBytes, &error);
    bool sound = out != nullptr && WriteGif(in, out);
    if (out != nullptr && EGifCloseFile(out, &error) != GIF_OK) sound = false;
    if (!sound) written.clear();
    DGifCloseFile(in, &error);
    return written;
}

TEST(CommentCorpus, FindsTheCommentsGiflibAdded) {
    if (!std::filesystem::is_directory(GIFFLT_CORPUS_DIR)) GTEST_SKIP() << "the corpus is absent: " << GIFFLT_CORPUS_DIR;
    int filesCompared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GIFFLT_CORPUS_DIR)) {
        if (entry.path().extension() != ".gif") continue;
        int pageCount = 0;
        Bytes file = CommentedByGiflib(entry.path().string(), &pageCount);
        if (file.empty()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        MemoryFiles files;
        files.put("corpus.gif", file);
        for (int page = 1; page <= pageCount + 1; ++page) {
            SCOPED_TRACE(page);
            std::string expected = CommentInForce(page, pageCount);
            std::vector<char> buffer(1024, 0);
            FileOptions options{};
            options.pageNumber = page;
            CommentRequest request{};
            request.fileName = "corpus.gif";
            request.commentKind = COMMENT_KIND_TEXT;
            request.buffer = buffer.data();
            request.bufferSize = static_cast<uint32_t>(buffer.size());
            request.threadSettings = files.settings();
            request.fileOptions = &options;
            ASSERT_EQ(fltComment(&request), static_cast<int32_t>(expected.size()));
            EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);
        }
        EXPECT_EQ(files.openHandles(), 0);
        ++filesCompared;
    }
    EXPECT_GT(filesCompared, 10);
}

}  // namespace

#endif
