/*
 * Builds the GIF blocks that stand in front of a page's image data and sends them through one
 * StreamWriter, giving up at the first failed write. WriteFileHead runs first for a new file and
 * leaves in the SaveTarget the table bits, the comparison palette and the offset of the first page
 * block. WritePageBlocks then reads that target to decide whether the page needs its own colour
 * table; for a page added to an existing file, OpenSaveTarget has filled the same fields.
 * PageBlocksBeforeImage writes nothing and only computes how far behind the first page block the
 * image separator stands.
 */
#include "encode/save_blocks.h"

#include <string.h>

#include "encode/stream_writing.h"
#include "frame/kernel_library.h"
#include "gifread/gif_records.h"

namespace {

enum : uint32_t { GIF_LONGEST_DELAY = 0xFFFF };  // hundredths of a second

// 21 FF, the identifier's sub-block, the loop block and the terminator.
enum : int32_t { LOOPING_EXTENSION_BYTES = 2 + 1 + GIF_APPLICATION_ID_BYTES + 1 + GIF_LOOP_BLOCK_BYTES + 1 };
// 21 F9, the sub-block of four bytes and the terminator.
enum : int32_t { GRAPHIC_CONTROL_EXTENSION_BYTES = 2 + 1 + GIF_GRAPHIC_CONTROL_BYTES + 1 };

// WritePageBlocks and PageBlocksBeforeImage both ask here, so that the bytes written and the bytes
// counted agree. Only the pointers decide: a text of length 0 still counts as a comment.
bool HasComment(const SaveRequest* request) {
    return request->commentTable != nullptr && request->commentTable->text != nullptr;
}

// The palette index of a colour value: its low byte in index form, otherwise
// the entry nearest to its colour among the first 2^bits entries (never more
// than the 256 a palette holds).
uint8_t ColorIndex(uint32_t color, const PaletteEntry* palette, int32_t bits) {
    if ((color >> 24) == (COLOR_INDEX_FORM >> 24)) return static_cast<uint8_t>(color);
    // The clamp keeps the shift defined and the search inside the palette: bits of 0 or less
    // searches one entry, 4 searches 16, and 12 searches 256.
    int32_t entries = 1 << (bits < 0 ? 0 : bits > 8 ? 8 : bits);
    return static_cast<uint8_t>(
        NearestColor(palette, entries, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

int32_t WriteLoopingExtension(StreamWriter* writer, uint32_t loopCount) {
    int32_t result = WriteExtensionIntroducer(writer, GIF_LABEL_APPLICATION);
    if (result != FLT_OK) return result;
    // The false leaves the sub-block chain open, because the loop block belongs to the same
    // extension; the true on that second call ends it.
    result = WriteSubBlocks(writer, GIF_LOOPING_IDENTIFIER, GIF_APPLICATION_ID_BYTES, false);
    if (result != FLT_OK) return result;
    // The count goes low byte first, as GIF stores its 16-bit numbers: 300 (0x012C) becomes 0x2C,
    // 0x01 behind the leading 1.
    const uint8_t loopBlock[GIF_LOOP_BLOCK_BYTES] = {1, static_cast<uint8_t>(loopCount),
                                                     static_cast<uint8_t>(loopCount >> 8)};
    return WriteSubBlocks(writer, loopBlock, GIF_LOOP_BLOCK_BYTES, true);
}

int32_t WriteGraphicControl(StreamWriter* writer, const BitmapDescriptor* prepared, const PaletteInfo* paletteInfo) {
    int32_t result = WriteExtensionIntroducer(writer, GIF_LABEL_GRAPHIC_CONTROL);
    if (result != FLT_OK) return result;
    bool transparent = (prepared->bitmapFlags & BITMAP_TRANSPARENT) != 0;
    // The disposal method takes bits 2 to 4, so method 2 gives 0x08; the mask keeps larger values
    // out of the bits above.
    uint8_t packed = static_cast<uint8_t>((prepared->disposal & 7) << 2);
    if (prepared->bitmapFlags & BITMAP_USER_INPUT) packed |= GIF_CONTROL_USER_INPUT;
    if (transparent) packed |= GIF_CONTROL_TRANSPARENT;
    // Milliseconds to hundredths; a delay longer than the field holds stays
    // the longest it holds rather than wrapping round to a short one.
    uint32_t delay = prepared->delay / 10;
    // The division drops the remainder: 125 ms gives 12 and anything under 10 ms gives 0. 700000
    // ms would give 70000 and is held at 65535.
    if (delay > GIF_LONGEST_DELAY) delay = GIF_LONGEST_DELAY;
    uint8_t transparentIndex = 0;
    if (transparent) {
        transparentIndex = ColorIndex(prepared->transparentColor, paletteInfo->palette, prepared->bitsPerPixel);
    }
    const uint8_t control[GIF_GRAPHIC_CONTROL_BYTES] = {packed, static_cast<uint8_t>(delay),
                                                        static_cast<uint8_t>(delay >> 8), transparentIndex};
    return WriteSubBlocks(writer, control, GIF_GRAPHIC_CONTROL_BYTES, true);
}

}  // namespace

int32_t WriteFileHead(SaveRequest* request, StreamWriter* writer, const BitmapDescriptor* prepared,
                      const PaletteInfo* paletteInfo, SaveTarget* target) {
    SaveOptions* options = request->options;
    bool globalPalette = (options->optionFlags & OPT_GLOBAL_PALETTE) != 0;
    int32_t bitsPerPixel = request->bitsPerPixel;
    int32_t colorBits = BitsForColors(paletteInfo->colorCount);
    // A global table is written with exactly 2^bitsPerPixel entries, so its bits must be
    // bitsPerPixel. Without one the larger number wins: 4 bits per pixel with colorBits 8 gives 8.
    target->tableBits = globalPalette || bitsPerPixel > colorBits ? bitsPerPixel : colorBits;
    // This has to come before the background look-up and the writing of the table, which both read
    // options->palette.
    if (globalPalette && (options->optionFlags & OPT_PALETTE_FROM_BITMAP)) {
        memcpy(options->palette, paletteInfo->palette, sizeof options->palette);
    }

    GifScreenHeader screen;
    memcpy(screen.signature, "GIF89a", 6);
    // One dimension alone does not count: if either is 0, both come from the page.
    bool screenGiven = options->screenWidth != 0 && options->screenHeight != 0;
    screen.screenWidth = static_cast<uint16_t>(screenGiven ? options->screenWidth : prepared->width);
    screen.screenHeight = static_cast<uint16_t>(screenGiven ? options->screenHeight : prepared->height);
    // The field holds the bits less one and is written with or without a table: 8 bits give 0xF7
    // with a global table, 0x77 without. CheckExistingFile reads the bits back from it when a
    // later save adds a page.
    uint8_t sizeField = static_cast<uint8_t>(target->tableBits - 1);
    screen.screenFlags =
        static_cast<uint8_t>((globalPalette ? GIF_COLOR_TABLE_PRESENT : 0) | sizeField << 4 | sizeField);
    screen.backgroundIndex = 0;
    if (options->optionFlags & OPT_BACKGROUND) {
        const PaletteEntry* palette = globalPalette ? options->palette : paletteInfo->palette;
        screen.backgroundIndex = ColorIndex(options->backgroundColor, palette, bitsPerPixel);
    }
    screen.aspectRatio = 0;
    int32_t result = WriteBytes(writer, &screen, GIF_SCREEN_HEADER_BYTES);
    if (result != FLT_OK) return result;

    // Each optional block below must add exactly the bytes it wrote, since PlaceNewPage can take
    // this offset as the new page's first byte. With 8 bits per pixel, a global table and looping
    // it is 13 + 768 + 19 = 800.
    target->pageOffset = GIF_SCREEN_HEADER_BYTES;
    memset(target->comparisonPalette, 0, sizeof target->comparisonPalette);
    if (globalPalette) {
        result = WritePalette(writer, 1 << bitsPerPixel, options->palette);
        if (result != FLT_OK) return result;
        // What is kept is the table as written, not the page's palette, so a page whose colours
        // differ from the caller's global palette gets a local table.
        memcpy(target->comparisonPalette, options->palette, sizeof target->comparisonPalette);
        target->pageOffset += 3 << bitsPerPixel;
    }
    if (options->optionFlags & OPT_LOOP) {
        result = WriteLoopingExtension(writer, options->loopCount);
        if (result != FLT_OK) return result;
        target->pageOffset += LOOPING_EXTENSION_BYTES;
    }
    return FLT_OK;
}

int32_t WritePageBlocks(const SaveRequest* request, StreamWriter* writer, const BitmapDescriptor* prepared,
                        const PaletteInfo* paletteInfo, const SaveTarget& target) {
    const CommentTable* comments = request->commentTable;
    int32_t result = FLT_OK;
    if (HasComment(request)) {
        result = WriteExtensionIntroducer(writer, GIF_LABEL_COMMENT);
        if (result != FLT_OK) return result;
        result = WriteSubBlocks(writer, reinterpret_cast<const uint8_t*>(comments->text), comments->length, true);
        if (result != FLT_OK) return result;
    }
    // The graphic control extension applies to the image that follows it, so the comment goes in
    // front of it and not between the two.
    result = WriteGraphicControl(writer, prepared, paletteInfo);
    if (result != FLT_OK) return result;
    result = WriteByte(writer, GIF_IMAGE_SEPARATOR);
    if (result != FLT_OK) return result;

    bool localTable = !PalettesEqual(target.comparisonPalette, paletteInfo->palette, 1 << target.tableBits,
                                     paletteInfo->colorCount);
    int32_t localBits = BitsForColors(paletteInfo->colorCount);
    GifImageDescriptor image;
    image.left = static_cast<uint16_t>(prepared->left);
    image.top = static_cast<uint16_t>(prepared->top);
    image.width = static_cast<uint16_t>(prepared->width);
    image.height = static_cast<uint16_t>(prepared->height);
    image.imageFlags = 0;
    // The size field and the table written below both come from localBits and must stay in step: 3
    // bits give a field of 2 and a table of 8 entries.
    if (localTable) image.imageFlags |= GIF_COLOR_TABLE_PRESENT | static_cast<uint8_t>(localBits - 1);
    // The flag promises readers the four-pass row order, so the image data has to follow in the
    // order AdvanceRow gives for an interlaced page.
    if (request->options->optionFlags & OPT_INTERLACE) image.imageFlags |= GIF_INTERLACED;
    result = WriteBytes(writer, &image, GIF_IMAGE_DESCRIPTOR_BYTES);
    if (result != FLT_OK) return result;
    if (localTable) return WritePalette(writer, 1 << localBits, paletteInfo->palette);
    return FLT_OK;
}

int64_t PageBlocksBeforeImage(const SaveRequest* request) {
    int64_t bytes = GRAPHIC_CONTROL_EXTENSION_BYTES;
    if (HasComment(request)) {
        // 21 FE, a length byte for every sub-block of up to 255 bytes, the
        // text, the terminator.
        int64_t length = request->commentTable->length;
        // Adding 254 rounds the division up: 255 bytes of text need one length byte, 256 need two.
        // A text of 300 bytes takes 2 + 2 + 300 + 1 = 305, an empty one 3.
        bytes += 2 + (length + 254) / 255 + length + 1;
    }
    return bytes;
}
