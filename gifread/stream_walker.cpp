#include "gifread/stream_walker.h"

#include <string.h>

#include "frame/kernel_library.h"
#include "gifread/block_walk.h"

namespace {

enum : int32_t {
    WALK_FIRST_BYTES = 1024,
    // The blocks in front of a page's table and data, each with its
    // introducer (and a graphic control's label, size byte and terminator).
    PAGE_HEAD_BYTES = 1 + GIF_IMAGE_DESCRIPTOR_BYTES,
    GRAPHIC_CONTROL_BLOCK_BYTES = 4 + GIF_GRAPHIC_CONTROL_BYTES,
};

// What the walk from the end of a page to the next one reads when the next
// page is laid out like this one: its graphic control, if this page has one,
// and its image descriptor. The walk then stops where its one read ended,
// and the host's handle is left there without a seek back.
int32_t NextPageHeadBytes(const GifStreamState* state) {
    return state->gceOffset != 0 ? GRAPHIC_CONTROL_BLOCK_BYTES + PAGE_HEAD_BYTES : PAGE_HEAD_BYTES;
}

// Where a walk stands: the pages counted so far and the graphic control
// extension waiting for the next page, with the bits its transparent index
// needs.
struct WalkPosition {
    int32_t pagesMet;
    int32_t pendingGceOffset;
    uint8_t pendingIndexBits;
};

// Sets the walk's start from a cached state. Sets *describeNow when the state
// already stands at the requested page.
bool PositionFromCache(StreamReader* reader, const ReadCache* cache, GifStreamState* state, WalkPosition* position,
                       bool* describeNow) {
    int32_t current = cache->lastInfo != nullptr ? cache->lastInfo->pageNumber : 0;
    int32_t requested = cache->requestedPage;
    *describeNow = false;
    if (cache->lastInfo != nullptr && requested == current) {
        *describeNow = true;
        position->pagesMet = current;
        return true;
    }
    int32_t target = 0;
    if (cache->lastInfo != nullptr && state->resumeOffset != 0 && requested == current + 1) {
        target = state->resumeOffset;
        ReaderExpect(reader, NextPageHeadBytes(state));
        position->pagesMet = current;
        position->pendingGceOffset = 0;
        position->pendingIndexBits = 0;
    } else if (cache->lastInfo != nullptr && requested > current) {
        // Meets the current page again, with its own graphic control offset.
        target = state->pageOffset;
        position->pagesMet = current - 1;
        position->pendingGceOffset = state->gceOffset;
        position->pendingIndexBits = state->transparentIndexBits;
    } else {
        target = state->firstPageOffset;
        position->pagesMet = 0;
        position->pendingGceOffset = state->firstGceOffset;
        position->pendingIndexBits = state->firstTransparentIndexBits;
    }
    return ReaderSeek(reader, target);
}

// Records a page met at blockOffset; returns true when the walk stops there.
bool MeetPage(GifStreamState* state, WalkPosition* position, int32_t blockOffset, int32_t dataOffset,
              const FileOptions* options) {
    state->pageOffset = blockOffset;
    state->dataOffset = dataOffset;
    state->gceOffset = position->pendingGceOffset;
    state->transparentIndexBits = position->pendingIndexBits;
    if (position->pagesMet == 0) {
        state->firstPageOffset = blockOffset;
        state->firstGceOffset = position->pendingGceOffset;
        state->firstTransparentIndexBits = position->pendingIndexBits;
    }
    position->pendingGceOffset = 0;
    position->pendingIndexBits = 0;
    position->pagesMet += 1;
    return position->pagesMet >= options->pageNumber;
}

// A plain-text extension: its label has been read.
int32_t WalkPlainText(StreamReader* reader, const GifBlock& block, GifStreamState* state, WalkPosition* position,
                      const FileOptions* options, bool* stop) {
    int32_t result = ReadPlainTextBlock(reader, &state->plainText);
    if (result != FLT_OK) return result;
    state->image.left = state->plainText.gridLeft;
    state->image.top = state->plainText.gridTop;
    state->image.width = state->plainText.gridWidth;
    state->image.height = state->plainText.gridHeight;
    state->image.imageFlags = 0;
    state->plainTextPage = 1;
    *stop = MeetPage(state, position, block.offset, ReaderPosition(reader), options);
    if (*stop) return FLT_OK;
    return PassOverSubBlocks(reader);
}

// An application extension: the looping extension is read, any other passed
// over.
int32_t WalkApplication(StreamReader* reader, GifStreamState* state) {
    uint8_t size = 0;
    if (!ReadOneByte(reader, &size)) return FLT_ERR_READ;
    // A size byte of 0 is the block terminator: the extension ends here, as
    // the page locator and the comment reader read it too.
    if (size == 0) return FLT_OK;
    if (size > GIF_APPLICATION_ID_BYTES) return FLT_ERR_FORMAT;
    uint8_t identifier[GIF_APPLICATION_ID_BYTES];
    if (!ReadBytes(reader, identifier, size)) return FLT_ERR_READ;
    if (size == GIF_APPLICATION_ID_BYTES && memcmp(identifier, GIF_LOOPING_IDENTIFIER, size) == 0) {
        uint8_t loopSize = 0;
        if (!ReadOneByte(reader, &loopSize)) return FLT_ERR_READ;
        if (loopSize != GIF_LOOP_BLOCK_BYTES) return FLT_ERR_FORMAT;
        if (!ReadBytes(reader, state->loopBlock, GIF_LOOP_BLOCK_BYTES)) return FLT_ERR_READ;
        state->looping = 1;
    }
    return PassOverSubBlocks(reader);
}

// A graphic control extension, its size byte standing next: read for the
// bits its transparent index needs, and passed over.
int32_t WalkGraphicControl(StreamReader* reader, WalkPosition* position) {
    position->pendingIndexBits = 0;
    uint8_t size = 0;
    if (!ReadOneByte(reader, &size)) return FLT_ERR_READ;
    if (size == 0) return FLT_OK;
    if (size == GIF_GRAPHIC_CONTROL_BYTES) {
        uint8_t fields[GIF_GRAPHIC_CONTROL_BYTES];
        if (!ReadBytes(reader, fields, GIF_GRAPHIC_CONTROL_BYTES)) return FLT_ERR_READ;
        position->pendingIndexBits = TransparentIndexBits(fields[0], fields[3]);
    } else if (!ReaderSkip(reader, size)) {
        return FLT_ERR_READ;
    }
    return PassOverSubBlocks(reader);
}

// Walks block by block until the requested page or the trailer (a zero byte
// in its place too); a stream that ends first is a failed read.
int32_t WalkBlocks(StreamReader* reader, GifStreamState* state, WalkPosition* position, const FileOptions* options,
                   ReadCache* cache) {
    for (;;) {
        GifBlock block;
        int32_t result = NextBlock(reader, &block);
        if (result != FLT_OK) return result;
        bool stop = false;
        switch (block.kind) {
            case GIF_BLOCK_IMAGE:
                state->image = block.image;
                state->plainTextPage = 0;
                stop = MeetPage(state, position, block.offset, ReaderPosition(reader), options);
                // The data is passed over by checked skips: a walk that went
                // on from inside a table or the data would describe pages
                // that are not there.
                if (!stop) result = PassOverImageData(reader, block.image);
                break;
            case GIF_BLOCK_PLAIN_TEXT:
                result = WalkPlainText(reader, block, state, position, options, &stop);
                break;
            case GIF_BLOCK_GRAPHIC_CONTROL:
                state->gceOffset = 0;
                position->pendingGceOffset = ReaderPosition(reader);
                result = WalkGraphicControl(reader, position);
                break;
            case GIF_BLOCK_APPLICATION:
                result = WalkApplication(reader, state);
                break;
            case GIF_BLOCK_COMMENT:
            case GIF_BLOCK_OTHER_EXTENSION:
                result = PassOverSubBlocks(reader);
                break;
            case GIF_BLOCK_END:
                if (block.end == GIF_END_OF_STREAM) return FLT_ERR_READ;
                if (block.end == GIF_END_NOT_A_BLOCK) return FLT_ERR_FORMAT;
                if (position->pagesMet == 0) return FLT_ERR_FORMAT;
                if (cache != nullptr) cache->pageCount = position->pagesMet;
                return FLT_OK;
        }
        if (result != FLT_OK) return result;
        if (stop) return FLT_OK;
    }
}

// The depth of the page: the larger of the two size fields, or more where
// the graphic control names a transparent index beyond the page's palette,
// which the page is then loaded with (padded).
int32_t PageBitsPerPixel(const GifStreamState* state) {
    uint8_t imageFlags = state->image.imageFlags;
    uint8_t screenFlags = state->screen.screenFlags;
    int32_t screenBits = screenFlags & GIF_COLOR_TABLE_SIZE;
    int32_t imageBits = imageFlags & GIF_COLOR_TABLE_SIZE;
    int32_t bitsPerPixel = (screenBits > imageBits ? screenBits : imageBits) + 1;
    int32_t tableBits = bitsPerPixel;
    if (imageFlags & GIF_COLOR_TABLE_PRESENT) tableBits = imageBits + 1;
    else if (screenFlags & GIF_COLOR_TABLE_PRESENT) tableBits = screenBits + 1;
    int32_t indexBits = state->transparentIndexBits;
    if (indexBits > tableBits && indexBits > bitsPerPixel) bitsPerPixel = indexBits;
    return bitsPerPixel;
}

void DescribePage(const GifStreamState* state, int32_t page, bool counted, int32_t totalPages, FileInfo* info) {
    const GifImageDescriptor& image = state->image;
    uint8_t screenFlags = state->screen.screenFlags;
    int32_t bitsPerPixel = PageBitsPerPixel(state);
    info->format = INFO_FORMAT_GIF;
    info->width = image.width;
    info->height = image.height;
    info->bitsPerPixel = bitsPerPixel;
    uint32_t rowBytes = (static_cast<uint32_t>(image.width) * bitsPerPixel + 31) / 32 * 4;
    info->imageSize = static_cast<int32_t>(rowBytes * image.height);
    if (state->plainTextPage) memcpy(info->compression, "None", 5);
    else memcpy(info->compression, "LZW", 4);
    info->word64 = 1;
    info->word68 = 0;
    info->pageNumber = page;
    if (counted) info->totalPages = totalPages;
    // The interlace is the page's own; a host that keeps one FileInfo for
    // the file must not see it stick from an earlier page.
    if (image.imageFlags & GIF_INTERLACED) info->infoFlags |= INFO_INTERLACED;
    else info->infoFlags &= ~static_cast<uint32_t>(INFO_INTERLACED);
    if (screenFlags & GIF_COLOR_TABLE_PRESENT) info->infoFlags |= INFO_GLOBAL_PALETTE;
    if (state->looping) {
        info->infoFlags |= INFO_LOOPING;
        info->loopCount = state->loopBlock[1] | (state->loopBlock[2] << 8);
    }
    info->screenWidth = state->screen.screenWidth;
    info->screenHeight = state->screen.screenHeight;
    if (screenFlags & GIF_COLOR_TABLE_PRESENT) {
        info->backgroundColor = COLOR_INDEX_FORM | state->screen.backgroundIndex;
        memcpy(info->palette, state->globalPalette, sizeof info->palette);
    }
}

void DropState(GifStreamState* state, ReadCache* cache) {
    KernFreeCache(state);
    if (cache != nullptr) cache->streamState = nullptr;
}

// The walk proper, after any counting pass.
int32_t WalkToPage(StreamReader* reader, FileOptions* options, FileInfo* info, ReadCache* cache, bool counted,
                   int32_t totalPages) {
    WalkPosition position = {0, 0, 0};
    GifStreamState* state = nullptr;
    bool describeNow = false;
    int32_t result = FLT_OK;
    // A walk to the next page needs a few dozen bytes; one that passes over
    // pages reads on in ever larger pieces.
    ReaderExpect(reader, WALK_FIRST_BYTES);
    if (cache != nullptr && cache->streamState != nullptr) {
        state = static_cast<GifStreamState*>(cache->streamState);
        result = PositionFromCache(reader, cache, state, &position, &describeNow) ? FLT_OK : FLT_ERR_READ;
    } else {
        state = static_cast<GifStreamState*>(KernCallocCache(GIF_STREAM_STATE_BYTES, 1));
        if (state == nullptr) return FLT_ERR_NOMEM;
        result = ReadGifHead(reader, &state->screen, state->globalPalette);
    }
    if (result == FLT_OK && !describeNow) {
        result = WalkBlocks(reader, state, &position, options, cache);
        // The host's handle is left where the walk stopped, as if the walk
        // had read it a block at a time.
        if (result == FLT_OK && !ReaderLeaveStream(reader)) result = FLT_ERR_READ;
    }
    if (result != FLT_OK) {
        DropState(state, cache);
        return result;
    }
    state->resumeOffset = 0;
    DescribePage(state, position.pagesMet, counted, totalPages, info);
    if (cache != nullptr) cache->streamState = state;
    else KernFreeCache(state);
    return FLT_OK;
}

}  // namespace

int32_t WalkStream(StreamReader* reader, FileOptions* options, FileInfo* info, ReadCache* cache) {
    bool counted = false;
    int32_t totalPages = 0;
    if (cache != nullptr && (cache->cacheFlags & CACHE_COUNT_PAGES)) {
        // A complete walk of its own, without the cache, so that neither the
        // caller's FileInfo nor the cached state learns anything from it.
        int32_t requestedPage = options->pageNumber;
        options->pageNumber = COUNT_ALL_PAGES;
        FileInfo countInfo;
        memset(&countInfo, 0, sizeof countInfo);
        int32_t result = WalkToPage(reader, options, &countInfo, nullptr, false, 0);
        options->pageNumber = requestedPage;
        if (result != FLT_OK) {
            ForgetCachedState(cache);
            return result;
        }
        counted = true;
        totalPages = countInfo.pageNumber;
    }
    return WalkToPage(reader, options, info, cache, counted, totalPages);
}

void ForgetCachedState(ReadCache* cache) {
    if (cache != nullptr && cache->streamState != nullptr) {
        DropState(static_cast<GifStreamState*>(cache->streamState), cache);
    }
}
