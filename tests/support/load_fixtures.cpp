/*
 * Builds one-page GIF fixtures with GifBuilder and reads back what a load left: delivered rows,
 * the cached parse state, the kernel block count. Pixels are handed in top to bottom; OnePageFile
 * rearranges them when the page is interlaced.
 */
#include "tests/support/load_fixtures.h"

#include "host/pixkern/pixkern_control.h"

Bytes PatternPixels(int width, int height, int modulo) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        // For width 3, height 2 and modulo 7 the rows are 1 4 0 and 6 2 5; modulo must not be
        // zero.
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>((x * 3 + y * 5 + 1) % modulo));
    }
    return pixels;
}

Bytes PixelRow(const Bytes& pixels, int width, int r) {
    return Bytes(pixels.begin() + static_cast<size_t>(r) * width, pixels.begin() + static_cast<size_t>(r + 1) * width);
}

Bytes OnePageFile(int width, int height, const Bytes& pixels, bool interlaced, int minCodeSize) {
    Bytes stored = interlaced ? InterlacePixels(pixels, width, height) : pixels;
    return GifBuilder()
        .header()
        .screen(width, height, 256)
        .colorTable(256)
        .image(width, height, stored, minCodeSize, interlaced)
        .trailer()
        .build();
}

int32_t ResumeOffset(const HostFile& file) {
    const GifStreamState* state = static_cast<const GifStreamState*>(file.cache.streamState);
    if (state == nullptr) return -1;
    int32_t offset = state->resumeOffset;
    return offset;
}

std::vector<Bytes> DeliveredPixels(const PageLoad& load, int width) {
    std::vector<Bytes> rows;
    for (const DeliveredRow& row : load.rows) {
        size_t length = row.bytes.size() < static_cast<size_t>(width) ? row.bytes.size() : static_cast<size_t>(width);
        rows.push_back(Bytes(row.bytes.begin(), row.bytes.begin() + length));
    }
    return rows;
}

int32_t LiveBlocksBeforeLoading() {
    MemoryFiles files;
    files.put("page.gif", OnePageFile(1, 1, Bytes{0}));
    HostFile file(files);
    // Called for its side effect, so the result is dropped: without it the thread's settings
    // record could appear during the tested load and be counted as that load's block.
    file.describe(1, false);
    return PixkernLiveBlocks();
}
