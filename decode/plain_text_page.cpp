// Plain-text pages: the text of a plain-text extension drawn one character a
// cell with the text rasteriser's fixed-pitch font into a 1-bit surface, then
// delivered row by row, each bit turned into the foreground or the
// background index and packed to the bitmap's bits per pixel.
#include "decode/plain_text_page.h"

#include <string.h>

#include "decode/pack_row.h"
#include "decode/row_delivery.h"
#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "gifread/block_walk.h"
#include "platform/platform.h"

namespace {

// Bytes the font is not asked to draw, below the space and above 0xF7, are
// drawn as spaces.
enum : uint8_t {
    TEXT_SPACE = 0x20,
    TEXT_LAST_DRAWN = 0xF7,
};

// The grid and its cells. The grid sizes are signed 16-bit numbers here.
struct TextGrid {
    int32_t width;
    int32_t height;
    int32_t cellWidth;
    int32_t cellHeight;
    uint8_t foregroundIndex;
    uint8_t textBackgroundIndex;
};

TextGrid GridOf(const GifPlainTextBlock& block) {
    TextGrid grid;
    grid.width = static_cast<int16_t>(block.gridWidth);
    grid.height = static_cast<int16_t>(block.gridHeight);
    grid.cellWidth = block.cellWidth;
    grid.cellHeight = block.cellHeight;
    grid.foregroundIndex = block.foregroundIndex;
    grid.textBackgroundIndex = block.textBackgroundIndex;
    return grid;
}

// Bytes of one row of the drawing surface: the width padded to 16 pixels.
int32_t SurfaceRowBytes(int32_t gridWidth) { return (gridWidth + 15) / 8 & ~1; }

// The row buffer takes a surface row, then one index a pixel before packing,
// and is handed to the host with the bitmap's own bytesPerLine. Zero when
// that does not fit a block.
uint32_t RowBufferBytes(const BitmapDescriptor* bitmap, int32_t gridWidth) {
    int64_t bytes = gridWidth;
    int32_t packed = BytesPerLine(gridWidth, 1, gridWidth, bitmap->bitsPerPixel);
    if (packed > bytes) bytes = packed;
    if (bitmap->bytesPerLine > bytes) bytes = bitmap->bytesPerLine;
    if (SurfaceRowBytes(gridWidth) > bytes) bytes = SurfaceRowBytes(gridWidth);
    return bytes > 0x7FFFFFFF ? 0 : static_cast<uint32_t>(bytes);
}

// The page's data ends with its text: describing the next page resumes there.
// Set only once the whole chain has been read, so that a failed load leaves
// the walker to find the next page by the grammar.
void RecordResumeOffset(const StreamReader* reader, GifStreamState* state) {
    state->resumeOffset = ReaderPosition(reader);
}

// Lays the text out one character a cell, left to right and top to bottom,
// until the text or the cells run out. A grid cell that does not fit whole
// stays blank; with a cell of width or height 0 there are no cells at all.
void DrawText(TextSurface* surface, const TextGrid& grid, uint8_t* text, int32_t length) {
    if (grid.cellWidth == 0 || grid.cellHeight == 0) return;
    int32_t columnsEnd = grid.width / grid.cellWidth * grid.cellWidth;
    int32_t rowsEnd = grid.height / grid.cellHeight * grid.cellHeight;
    int32_t next = 0;
    for (int32_t y = 0; y < rowsEnd && next < length; y += grid.cellHeight) {
        for (int32_t x = 0; x < columnsEnd && next < length; x += grid.cellWidth) {
            if (text[next] < TEXT_SPACE || text[next] > TEXT_LAST_DRAWN) text[next] = TEXT_SPACE;
            PlatformDrawCharacter(surface, x, y, text[next]);
            ++next;
        }
    }
}

// Turns a surface row at the start of row into one index a pixel, from the
// last pixel to the first so that every bit is read before its byte is
// written, then packs the indices as image rows are packed.
void ExpandTextRow(uint8_t* row, const TextGrid& grid, int32_t bitsPerPixel) {
    for (int32_t x = grid.width - 1; x >= 0; --x) {
        bool set = (row[x >> 3] >> (7 - (x & 7))) & 1;
        row[x] = set ? grid.foregroundIndex : grid.textBackgroundIndex;
    }
    PackRow(row, grid.width, bitsPerPixel);
}

// A grid without pixels: no rows, but the text is passed over so that the
// next page is found after it.
int32_t PassOverText(StreamReader* reader, GifStreamState* state) {
    int32_t result = PassOverSubBlocks(reader);
    if (result != FLT_OK) return result;
    RecordResumeOffset(reader, state);
    return FLT_OK;
}

}  // namespace

int32_t RenderPlainTextPage(const LoadRequest* request, StreamReader* reader, GifStreamState* state) {
    TextGrid grid = GridOf(state->plainText);
    // No surface can be made for a negative size, as for a failed creation.
    if (grid.width < 0 || grid.height < 0) return FLT_ERR_NOMEM;
    if (grid.width == 0 || grid.height == 0) return PassOverText(reader, state);

    BitmapDescriptor* bitmap = request->bitmap;
    uint32_t rowBytes = RowBufferBytes(bitmap, grid.width);
    KernelBlock row(rowBytes != 0 ? KernCalloc(rowBytes, 1) : nullptr);
    if (row.Empty()) return FLT_ERR_NOMEM;
    // Zeroed, so that a surface whose bits cannot be read gives a blank page.
    int32_t surfaceRowBytes = SurfaceRowBytes(grid.width);
    int32_t surfaceBytes = surfaceRowBytes * grid.height;
    KernelBlock bits(KernCalloc(static_cast<uint32_t>(surfaceBytes), 1));
    if (bits.Empty()) return FLT_ERR_NOMEM;
    uint8_t* gathered = nullptr;
    int32_t length = 0;
    int32_t result = ReadSubBlocks(reader, &gathered, &length);
    if (result != FLT_OK) return result;
    KernelBlock text(gathered);
    RecordResumeOffset(reader, state);

    DrawingSurface surface(PlatformCreateTextSurface(grid.width, grid.height, grid.cellWidth, grid.cellHeight));
    if (surface.Empty()) return FLT_ERR_NOMEM;
    DrawText(surface.Get(), grid, text.Bytes(), length);
    PlatformReadTextBits(surface.Get(), bits.Bytes(), surfaceBytes);
    surface.Delete();

    // Like an image page, the page never hands the host more rows than its
    // bitmap has.
    int32_t rowCount = grid.height < bitmap->height ? grid.height : bitmap->height;
    for (int32_t r = 0; r < rowCount; ++r) {
        memcpy(row.Bytes(), bits.Bytes() + r * surfaceRowBytes, static_cast<size_t>(surfaceRowBytes));
        ExpandTextRow(row.Bytes(), grid, bitmap->bitsPerPixel);
        result = DeliverRow(request, row.Bytes(), r, RowFlags(r, r == rowCount - 1));
        if (result != FLT_OK) return result;
    }
    return FLT_OK;
}
