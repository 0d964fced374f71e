/*
 * Splits a GIF stream into its head and a run of blocks. After ReadGifHead the caller loops on
 * NextBlock, which takes an introducer and leaves the reader inside the block. The caller then has
 * to consume the rest of that block before asking again, or payload bytes would be taken for
 * introducers. The reader's position is the only thing that carries the walk from one call to the
 * next.
 */
#include "gifread/block_walk.h"

#include <string.h>

#include "frame/kernel_library.h"
#include "gifread/stream_reading.h"

namespace {

GifBlockKind ExtensionKind(uint8_t label) {
    switch (label) {
        case GIF_LABEL_GRAPHIC_CONTROL: return GIF_BLOCK_GRAPHIC_CONTROL;
        case GIF_LABEL_COMMENT: return GIF_BLOCK_COMMENT;
        case GIF_LABEL_APPLICATION: return GIF_BLOCK_APPLICATION;
        case GIF_LABEL_PLAIN_TEXT: return GIF_BLOCK_PLAIN_TEXT;
        default: return GIF_BLOCK_OTHER_EXTENSION;
    }
}

void EndOfBlocks(GifBlock* block, GifBlocksEnd end) {
    block->kind = GIF_BLOCK_END;
    block->end = end;
}

}  // namespace

int32_t ReadGifHead(StreamReader* reader, GifScreenHeader* screen, PaletteEntry* palette) {
    if (!ReaderSeek(reader, 0)) return FLT_ERR_READ;
    if (!ReadBytes(reader, screen, GIF_SCREEN_HEADER_BYTES)) return FLT_ERR_READ;
    // Only the first three signature bytes are compared, so the version digits behind them do not
    // matter.
    if (memcmp(screen->signature, "GIF", 3) != 0) return FLT_ERR_FORMAT;
    // With no global table the palette is left untouched and the first block begins at offset 13.
    if (!(screen->screenFlags & GIF_COLOR_TABLE_PRESENT)) return FLT_OK;
    if (palette == nullptr) {
        // A table cut short shows at the first block, as a failed read.
        return ReaderSkip(reader, ColorTableBytes(screen->screenFlags)) ? FLT_OK : FLT_ERR_READ;
    }
    return ReadColorTable(reader, ColorTableEntries(screen->screenFlags), palette) ? FLT_OK : FLT_ERR_READ;
}

int32_t NextBlock(StreamReader* reader, GifBlock* block) {
    // Taken before the introducer is consumed, so that offset names the introducer itself;
    // LocatePage draws page edges from it.
    block->offset = ReaderPosition(reader);
    uint8_t introducer = 0;
    if (!ReadOneByte(reader, &introducer)) {
        if (!ReaderAtStreamEnd(reader)) return FLT_ERR_READ;
        EndOfBlocks(block, GIF_END_OF_STREAM);
        return FLT_OK;
    }
    switch (introducer) {
        case GIF_IMAGE_SEPARATOR:
            if (!ReadBytes(reader, &block->image, GIF_IMAGE_DESCRIPTOR_BYTES)) return FLT_ERR_READ;
            block->kind = GIF_BLOCK_IMAGE;
            return FLT_OK;
        case GIF_EXTENSION_INTRODUCER:
            // Only extensions set the label; for an image or an end it keeps whatever the caller's
            // block held.
            if (!ReadOneByte(reader, &block->label)) return FLT_ERR_READ;
            block->kind = ExtensionKind(block->label);
            return FLT_OK;
        case GIF_TRAILER:
            EndOfBlocks(block, GIF_END_TRAILER);
            return FLT_OK;
        case 0x00:
            EndOfBlocks(block, GIF_END_ZERO_BYTE);
            return FLT_OK;
        default:
            EndOfBlocks(block, GIF_END_NOT_A_BLOCK);
            return FLT_OK;
    }
}

int32_t ReadPlainTextBlock(StreamReader* reader, GifPlainTextBlock* text) {
    uint8_t size = 0;
    if (!ReadOneByte(reader, &size)) return FLT_ERR_READ;
    // The read below always fills the whole record, so another size would leave the reader out of
    // step with the sub-blocks that follow.
    if (size != GIF_PLAIN_TEXT_BLOCK_BYTES) return FLT_ERR_FORMAT;
    return ReadBytes(reader, text, GIF_PLAIN_TEXT_BLOCK_BYTES) ? FLT_OK : FLT_ERR_READ;
}

int32_t PassOverSubBlocks(StreamReader* reader) { return ReadSubBlocks(reader, nullptr, nullptr); }

int32_t PassOverImageData(StreamReader* reader, const GifImageDescriptor& image) {
    // Flags of 0x81 mean a table of 3 << 2 = 12 bytes in front of the code size.
    if (image.imageFlags & GIF_COLOR_TABLE_PRESENT) {
        if (!ReaderSkip(reader, ColorTableBytes(image.imageFlags))) return FLT_ERR_READ;
    }
    if (!ReaderSkip(reader, 1)) return FLT_ERR_READ;  // the minimum code size
    return PassOverSubBlocks(reader);
}

// Joins the payloads and drops the size bytes: 03 a b c 02 d e 00 gives a b c d e and a length of
// 5.
int32_t ReadSubBlocks(StreamReader* reader, uint8_t** data, int32_t* length) {
    uint8_t size = 0;
    if (!ReadOneByte(reader, &size)) return FLT_ERR_READ;
    uint8_t* gathered = nullptr;
    // Unsigned: the count of a chain longer than 2 GiB wraps rather than
    // overflows.
    uint32_t total = 0;
    while (size != 0) {
        if (data != nullptr) {
            // The buffer grows by exactly one sub-block at a time.
            void* grown = gathered == nullptr ? KernAlloc(size) : KernRealloc(gathered, total + size);
            if (grown == nullptr) {
                if (gathered != nullptr) KernFree(gathered);
                return FLT_ERR_NOMEM;
            }
            gathered = static_cast<uint8_t*>(grown);
            if (!ReadBytes(reader, gathered + total, size)) {
                KernFree(gathered);
                return FLT_ERR_READ;
            }
        } else if (!ReaderSkip(reader, size)) {
            return FLT_ERR_READ;
        }
        // Besides being the length, total is where the next sub-block's bytes land in gathered.
        total += size;
        if (!ReadOneByte(reader, &size)) {
            if (gathered != nullptr) KernFree(gathered);
            return FLT_ERR_READ;
        }
    }
    if (data != nullptr) *data = gathered;
    if (length != nullptr) *length = static_cast<int32_t>(total);
    return FLT_OK;
}
