// The one walk over a GIF stream's blocks: the header and the global colour
// table, then one block at a time in stream order, each with its offset, and
// the checked ways of passing over what a block holds. The describing walk,
// the comment reader, the page locator and the save's check of an existing
// file are visitors of it; each keeps its own rules for what it meets.
#ifndef GIFFLT_BLOCK_WALK_H
#define GIFFLT_BLOCK_WALK_H

#include <stdint.h>

#include "frame/host_records.h"
#include "frame/stream_reader.h"
#include "gifread/gif_records.h"

enum GifBlockKind : int32_t {
    GIF_BLOCK_IMAGE,            // the descriptor is read; the reader stands on the local table or code size
    GIF_BLOCK_GRAPHIC_CONTROL,  // the reader stands on the extension's size byte
    GIF_BLOCK_COMMENT,          // on the first size byte of the comment's sub-blocks
    GIF_BLOCK_APPLICATION,      // on the identifier's size byte
    GIF_BLOCK_PLAIN_TEXT,       // on the plain-text block's size byte
    GIF_BLOCK_OTHER_EXTENSION,  // on the first size byte of its sub-blocks
    GIF_BLOCK_END,              // no further block: see GifBlock::end
};

// Why the blocks end: the trailer, a zero byte in its place, a byte that
// introduces no block, or the end of the stream where an introducer belongs.
enum GifBlocksEnd : int32_t {
    GIF_END_TRAILER,
    GIF_END_ZERO_BYTE,
    GIF_END_NOT_A_BLOCK,
    GIF_END_OF_STREAM,
};

struct GifBlock {
    GifBlockKind kind;
    int32_t offset;            // the introducer's offset (0x2C, 0x21, or the byte that ends the blocks)
    uint8_t label;             // an extension's label
    GifBlocksEnd end;          // GIF_BLOCK_END only
    GifImageDescriptor image;  // GIF_BLOCK_IMAGE only
};

// Reads the header and logical screen descriptor from offset 0 and the global
// colour table into palette, or passes over the table when palette is null.
// Returns FLT_OK, FLT_ERR_READ (cut short) or FLT_ERR_FORMAT (not "GIF").
int32_t ReadGifHead(StreamReader* reader, GifScreenHeader* screen, PaletteEntry* palette);

// The next block from the reader's position. Returns FLT_OK with *block, or
// FLT_ERR_READ when the introducer, an extension's label or an image
// descriptor cannot be read. A stream that ends where an introducer belongs
// gives GIF_BLOCK_END instead, once its end is confirmed: a read that came
// back short elsewhere is a failed read.
int32_t NextBlock(StreamReader* reader, GifBlock* block);

// Reads a plain-text extension's block, its label read: the size byte, which
// must be 12, and the grid and colour fields. Returns FLT_OK, FLT_ERR_READ or
// FLT_ERR_FORMAT.
int32_t ReadPlainTextBlock(StreamReader* reader, GifPlainTextBlock* text);

// Passes over a chain of sub-blocks from its first size byte to just after
// its terminator. Returns FLT_OK or FLT_ERR_READ.
int32_t PassOverSubBlocks(StreamReader* reader);

// Passes over an image's local colour table, minimum code size and data.
// Returns FLT_OK or FLT_ERR_READ.
int32_t PassOverImageData(StreamReader* reader, const GifImageDescriptor& image);

// Gathers a chain of sub-blocks into one KernAlloc block, stored through data
// (the caller frees it with KernFree; a chain of only the terminator gives
// null); the total length through length when given. With data null the chain
// is passed over and only counted. Returns FLT_OK, FLT_ERR_READ or
// FLT_ERR_NOMEM; nothing is stored on failure.
int32_t ReadSubBlocks(StreamReader* reader, uint8_t** data, int32_t* length);

#endif
