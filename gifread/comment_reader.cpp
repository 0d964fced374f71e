// The fltComment worker: the text of the comment extension in force for a
// page, that is the last comment that stands before the page's own block.
#include <string.h>

#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/block_walk.h"
#include "gifread/gif_records.h"

namespace {

enum : int32_t { NO_COMMENT = -1 };

// A plain-text extension, its label read: a page of its own, passed over
// unless it is the one asked for.
int32_t PassPlainText(StreamReader* reader, bool stop) {
    GifPlainTextBlock text;
    int32_t result = ReadPlainTextBlock(reader, &text);
    if (result != FLT_OK) return result;
    return stop ? FLT_OK : PassOverSubBlocks(reader);
}

// Walks the blocks up to the requested page's block, or to the trailer (a
// zero byte in its place too) when the page lies beyond the last,
// remembering where the latest comment's sub-blocks begin. Images and
// plain-text extensions are pages.
int32_t FindCommentInForce(StreamReader* reader, int32_t page, int32_t* commentOffset) {
    int32_t pagesMet = 0;
    for (;;) {
        GifBlock block;
        int32_t result = NextBlock(reader, &block);
        if (result != FLT_OK) return result;
        bool stop = false;
        switch (block.kind) {
            case GIF_BLOCK_IMAGE:
                pagesMet += 1;
                stop = pagesMet >= page;
                if (!stop) result = PassOverImageData(reader, block.image);
                break;
            case GIF_BLOCK_PLAIN_TEXT:
                pagesMet += 1;
                stop = pagesMet >= page;
                result = PassPlainText(reader, stop);
                break;
            case GIF_BLOCK_COMMENT:
                *commentOffset = ReaderPosition(reader);
                result = PassOverSubBlocks(reader);
                break;
            case GIF_BLOCK_GRAPHIC_CONTROL:
            case GIF_BLOCK_APPLICATION:
            case GIF_BLOCK_OTHER_EXTENSION:
                result = PassOverSubBlocks(reader);
                break;
            case GIF_BLOCK_END:
                if (block.end == GIF_END_OF_STREAM) return FLT_ERR_READ;
                if (block.end == GIF_END_NOT_A_BLOCK) return FLT_ERR_FORMAT;
                return pagesMet == 0 ? FLT_ERR_FORMAT : FLT_OK;
        }
        if (result != FLT_OK) return result;
        if (stop) return FLT_OK;
    }
}

}  // namespace

int32_t ReadComment(CommentRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    if (request->commentKind != COMMENT_KIND_TEXT) return 0;
    if (request->fileOptions == nullptr) return FLT_ERR_PARAM;

    OpenStream stream(StreamOpen(request->fileName, STREAM_MODE_READ, STREAM_PERMIT_READ));
    if (stream.Failed()) return FLT_ERR_OPEN;
    KernelBlock buffer(KernAlloc(STREAM_BUFFER_BYTES));
    if (buffer.Empty()) return FLT_ERR_NOMEM;
    StreamReader reader;
    // A stream just opened stands at its start.
    StreamReaderInit(&reader, stream.Handle(), buffer.Bytes(), STREAM_BUFFER_BYTES, 0);
    GifScreenHeader screen;
    int32_t result = ReadGifHead(&reader, &screen, nullptr);
    if (result != FLT_OK) return result;
    int32_t commentOffset = NO_COMMENT;
    result = FindCommentInForce(&reader, request->fileOptions->pageNumber, &commentOffset);
    if (result != FLT_OK) return result;
    if (commentOffset == NO_COMMENT) return 0;

    if (!ReaderSeek(&reader, commentOffset)) return FLT_ERR_READ;
    uint8_t* gathered = nullptr;
    int32_t length = 0;
    result = ReadSubBlocks(&reader, request->buffer != nullptr ? &gathered : nullptr, &length);
    if (result != FLT_OK) return result;
    KernelBlock text(gathered);
    if (request->buffer != nullptr && length > 0) {
        uint32_t copied = static_cast<uint32_t>(length) < request->bufferSize ? static_cast<uint32_t>(length)
                                                                             : request->bufferSize;
        memcpy(request->buffer, text.Get(), copied);
    }
    return length;
}
