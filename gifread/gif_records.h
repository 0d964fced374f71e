// The records of a GIF stream as the plug-in reads them, and the parse state
// that a walk leaves in the host's read cache.
#ifndef GIFFLT_GIF_RECORDS_H
#define GIFFLT_GIF_RECORDS_H

#include <stdint.h>

#include "frame/host_records.h"

// Block introducers and extension labels.
enum : uint8_t {
    GIF_IMAGE_SEPARATOR = 0x2C,
    GIF_EXTENSION_INTRODUCER = 0x21,
    GIF_TRAILER = 0x3B,
    GIF_LABEL_PLAIN_TEXT = 0x01,
    GIF_LABEL_GRAPHIC_CONTROL = 0xF9,
    GIF_LABEL_COMMENT = 0xFE,
    GIF_LABEL_APPLICATION = 0xFF,
};

// Flags of the screen descriptor and the image descriptor.
enum : uint8_t {
    GIF_COLOR_TABLE_PRESENT = 0x80,
    GIF_INTERLACED = 0x40,
    GIF_COLOR_TABLE_SIZE = 0x07,
};

// The packed byte of a graphic control extension.
enum : uint8_t {
    GIF_CONTROL_TRANSPARENT = 0x01,
    GIF_CONTROL_USER_INPUT = 0x02,
};

enum : uint32_t {
    GIF_SCREEN_HEADER_BYTES = 13,
    GIF_IMAGE_DESCRIPTOR_BYTES = 9,
    GIF_PLAIN_TEXT_BLOCK_BYTES = 12,
    GIF_GRAPHIC_CONTROL_BYTES = 4,
    GIF_APPLICATION_ID_BYTES = 11,
    GIF_LOOP_BLOCK_BYTES = 3,
    GIF_STREAM_STATE_BYTES = 1096,  // the size the state is allocated with
};

// The identifier of the looping application extension.
inline constexpr uint8_t GIF_LOOPING_IDENTIFIER[GIF_APPLICATION_ID_BYTES] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                                             'P', 'E', '2', '.', '0'};

#pragma pack(push, 1)

struct GifScreenHeader {
    uint8_t signature[6];
    uint16_t screenWidth;
    uint16_t screenHeight;
    uint8_t screenFlags;
    uint8_t backgroundIndex;
    uint8_t aspectRatio;
};
static_assert(sizeof(GifScreenHeader) == GIF_SCREEN_HEADER_BYTES);

struct GifImageDescriptor {
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    uint8_t imageFlags;
};
static_assert(sizeof(GifImageDescriptor) == GIF_IMAGE_DESCRIPTOR_BYTES);

struct GifPlainTextBlock {
    uint16_t gridLeft;
    uint16_t gridTop;
    uint16_t gridWidth;
    uint16_t gridHeight;
    uint8_t cellWidth;
    uint8_t cellHeight;
    uint8_t foregroundIndex;
    uint8_t textBackgroundIndex;
};
static_assert(sizeof(GifPlainTextBlock) == GIF_PLAIN_TEXT_BLOCK_BYTES);

// The parse state of one stream. Offsets are stream offsets from the start.
struct GifStreamState {
    int32_t plainTextPage;  // 1: the current page is a plain-text extension
    GifScreenHeader screen;
    GifImageDescriptor image;  // for a plain-text page: the text grid, flags 0
    GifPlainTextBlock plainText;
    PaletteEntry globalPalette[256];
    int32_t looping;  // 1 once the looping extension has been met
    uint8_t loopBlock[GIF_LOOP_BLOCK_BYTES];  // sub-block id, loop count (uint16)
    int32_t firstPageOffset;
    int32_t pageOffset;  // the current page's 0x2C, or the 0x21 of its plain-text extension
    int32_t dataOffset;  // after the descriptor, or after the plain-text block
    int32_t gceOffset;   // size byte of the page's graphic control extension; 0: none
    int32_t firstGceOffset;
    int32_t resumeOffset;  // after the data of the page loaded last; 0: not set
    // The bits a pixel needs for the transparent index that the graphic
    // control in front of the current page (and of page 1) names, as the walk
    // read it; 0 for a page without one or with its transparency flag clear.
    uint8_t transparentIndexBits;
    uint8_t firstTransparentIndexBits;
    // The image data of the page loaded last, in bytes per 64 pixels (LZW
    // gives at most 96); 0 before a page has been loaded to its end. A load
    // of the next page reads about as much ahead.
    uint8_t dataBytesPer64Pixels;
};
static_assert(sizeof(GifStreamState) <= GIF_STREAM_STATE_BYTES);

#pragma pack(pop)

// Bytes of a colour table whose size field (flags AND 7) is k: 3 x 2^(k+1).
inline int32_t ColorTableBytes(uint8_t flags) { return 3 << ((flags & GIF_COLOR_TABLE_SIZE) + 1); }

// Entries of that table: 2^(k+1).
inline int32_t ColorTableEntries(uint8_t flags) { return 1 << ((flags & GIF_COLOR_TABLE_SIZE) + 1); }

// The fewest bits a pixel needs to hold index: 1 to 8.
inline int32_t BitsHoldingIndex(uint8_t index) {
    int32_t bits = 1;
    while ((1 << bits) <= index) ++bits;
    return bits;
}

// The bits a pixel needs for the transparent index of a graphic control; 0
// when its transparency flag is clear. Writers such as gifsicle and
// ImageMagick name the entry just past the colour table for pixels that are
// to be see-through; a page whose index needs more bits than its table has is
// described and loaded at a depth that holds the index, its palette padded
// with black, so that the index keeps a value of its own.
inline uint8_t TransparentIndexBits(uint8_t packed, uint8_t transparentIndex) {
    if ((packed & GIF_CONTROL_TRANSPARENT) == 0) return 0;
    return static_cast<uint8_t>(BitsHoldingIndex(transparentIndex));
}

#endif
