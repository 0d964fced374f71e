// The fltComment worker: the text of the comment extension in force for a
// page, that is the last comment that stands before the page's own block.
#include <string.h>

#include "frame/guards.h"
#include "frame/stream_io.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/gif_records.h"
#include "gifread/stream_reading.h"
#include "gifread/sub_blocks.h"

namespace {

enum : int32_t { NO_COMMENT = -1 };

// Reads the header and logical screen descriptor and passes over the global
// colour table, which the comment reader does not need.
int32_t SkipHead(int32_t stream) {
    GifScreenHeader screen;
    if (!SeekTo(stream, 0)) return FLT_ERR_READ;
    if (!ReadExact(stream, &screen, GIF_SCREEN_HEADER_BYTES)) return FLT_ERR_READ;
    if (memcmp(screen.signature, "GIF", 3) != 0) return FLT_ERR_FORMAT;
    // A seek that fails leaves the stream inside the table, whose bytes would
    // then be read as blocks.
    if (screen.screenFlags & GIF_COLOR_TABLE_PRESENT) {
        if (StreamSeek(stream, ColorTableBytes(screen.screenFlags), STREAM_ORIGIN_CURRENT) < 0) return FLT_ERR_READ;
    }
    return FLT_OK;
}

// An image descriptor, the 0x2C byte read: counts the page and, unless it is
// the one asked for, passes over its colour table and data.
int32_t PassImage(const CommentRequest* request, int32_t stream, int32_t* pagesMet, int32_t page, bool* stop) {
    GifImageDescriptor image;
    if (!ReadExact(stream, &image, GIF_IMAGE_DESCRIPTOR_BYTES)) return FLT_ERR_READ;
    *pagesMet += 1;
    *stop = *pagesMet >= page;
    if (*stop) return FLT_OK;
    return SkipImageData(request, stream, image.imageFlags);
}

// A plain-text extension, the 0x21 and its label read: a page of its own.
int32_t PassPlainText(const CommentRequest* request, int32_t stream, int32_t* pagesMet, int32_t page, bool* stop) {
    uint8_t size = 0;
    if (!ReadByte(stream, &size)) return FLT_ERR_READ;
    if (size != GIF_PLAIN_TEXT_BLOCK_BYTES) return FLT_ERR_FORMAT;
    GifPlainTextBlock block;
    if (!ReadExact(stream, &block, GIF_PLAIN_TEXT_BLOCK_BYTES)) return FLT_ERR_READ;
    *pagesMet += 1;
    *stop = *pagesMet >= page;
    if (*stop) return FLT_OK;
    return ReadSubBlocks(request, stream, nullptr, nullptr);
}

// Walks the blocks up to the requested page's block, or to the trailer when
// the page lies beyond the last, remembering where the latest comment's
// sub-blocks begin.
int32_t FindCommentInForce(const CommentRequest* request, int32_t stream, int32_t page, int32_t* commentOffset) {
    int32_t pagesMet = 0;
    for (;;) {
        uint8_t introducer = 0;
        if (!ReadByte(stream, &introducer)) return FLT_ERR_READ;
        if (introducer == 0x00) introducer = GIF_TRAILER;
        bool stop = false;
        int32_t result = FLT_OK;
        if (introducer == GIF_IMAGE_SEPARATOR) {
            result = PassImage(request, stream, &pagesMet, page, &stop);
        } else if (introducer == GIF_EXTENSION_INTRODUCER) {
            uint8_t label = 0;
            if (!ReadByte(stream, &label)) return FLT_ERR_READ;
            if (label == GIF_LABEL_PLAIN_TEXT) {
                result = PassPlainText(request, stream, &pagesMet, page, &stop);
            } else {
                if (label == GIF_LABEL_COMMENT) {
                    *commentOffset = CurrentPosition(stream);
                    if (*commentOffset < 0) return FLT_ERR_READ;
                }
                result = ReadSubBlocks(request, stream, nullptr, nullptr);
            }
        } else if (introducer == GIF_TRAILER) {
            return pagesMet == 0 ? FLT_ERR_FORMAT : FLT_OK;
        } else {
            return FLT_ERR_FORMAT;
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
    int32_t result = SkipHead(stream.Handle());
    if (result != FLT_OK) return result;
    int32_t commentOffset = NO_COMMENT;
    result = FindCommentInForce(request, stream.Handle(), request->fileOptions->pageNumber, &commentOffset);
    if (result != FLT_OK) return result;
    if (commentOffset == NO_COMMENT) return 0;

    if (!SeekTo(stream.Handle(), commentOffset)) return FLT_ERR_READ;
    uint8_t* gathered = nullptr;
    int32_t length = 0;
    result = ReadSubBlocks(request, stream.Handle(), request->buffer != nullptr ? &gathered : nullptr, &length);
    if (result != FLT_OK) return result;
    KernelBlock text(gathered);
    if (request->buffer != nullptr && length > 0) {
        uint32_t copied = static_cast<uint32_t>(length) < request->bufferSize ? static_cast<uint32_t>(length)
                                                                             : request->bufferSize;
        memcpy(request->buffer, text.Get(), copied);
    }
    return length;
}
