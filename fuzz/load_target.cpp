// fltLoad on any bytes: after a description or walking by itself, in both
// delivery modes, at any bits per pixel, with a row callback that may stop the
// load. Beside the checks of every target: the rows reach the host in the
// order and with the flags the delivery mode gives, never more rows than the
// bitmap has, all of them when the load succeeds, and none after a result of
// the callback that stops the load.
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "gifread/gif_records.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"

namespace {

enum : uint8_t {
    LOAD_DIRECT = 0x01,
    DESCRIBE_FIRST = 0x02,
    STOP_WITH_TWO = 0x04,  // the stopping callback answers 2, else 0
};

// Keeps a page of any size quick to load: the loader decodes the bitmap's
// rows, whatever the page's own size.
const int32_t MAX_SIDE = 300;

int32_t Clamp(int32_t side) { return side < 0 ? 0 : side > MAX_SIDE ? MAX_SIDE : side; }

// A plain-text page delivers the rows of its grid that the bitmap has room
// for, none for a grid without pixels; an image page the bitmap's rows.
int32_t RowsOfPage(const GifStreamState* state, int32_t height) {
    if (state == nullptr || !state->plainTextPage) return height;
    int32_t gridWidth = static_cast<int16_t>(state->plainText.gridWidth);
    int32_t gridHeight = static_cast<int16_t>(state->plainText.gridHeight);
    if (gridWidth <= 0 || gridHeight <= 0) return 0;
    return gridHeight < height ? gridHeight : height;
}

void CheckRows(const std::vector<DeliveredRow>& rows, int32_t height, bool interlaced, bool storedOrder,
               int32_t result, int32_t stopAt, int32_t stopResult) {
    FuzzExpect(static_cast<int32_t>(rows.size()) <= height, "more rows than the bitmap has",
               static_cast<long long>(rows.size()));
    std::vector<int> order;
    if (interlaced && storedOrder) order = InterlacedRowOrder(height);
    else for (int r = 0; r < height; ++r) order.push_back(r);
    for (size_t i = 0; i < rows.size(); ++i) {
        FuzzExpect(rows[i].rowNumber == order[i], "row out of order", rows[i].rowNumber);
        int32_t flags = ROW_FLAG_DATA | (rows[i].rowNumber == 0 ? ROW_FLAG_FIRST : 0) |
                        (static_cast<int32_t>(i) == height - 1 ? ROW_FLAG_LAST : 0);
        FuzzExpect(rows[i].flags == flags, "row flags", rows[i].flags);
    }
    if (result == FLT_OK && stopAt < 0) FuzzExpect(static_cast<int32_t>(rows.size()) == height, "rows missing");
    if (stopAt >= 0 && static_cast<int32_t>(rows.size()) > stopAt + 1) {
        FuzzExpect(interlaced && storedOrder && stopResult == ROW_CONTINUE_INTERLACED,
                   "rows after the callback stopped the load");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t liveBlocks = SettledLiveBlocks();
    FuzzInput input;
    if (!input.parse(data, size)) return 0;
    bool loadDirect = (input.options & LOAD_DIRECT) != 0;
    int32_t bitsPerPixel = input.extra[0] % 10;  // 0 and 9 are refused
    int32_t stopAt = input.extra[1] < 128 ? input.extra[1] : -1;
    int32_t stopResult = (input.options & STOP_WITH_TWO) != 0 ? 2 : 0;

    MemoryFiles files;
    files.put("page.gif", input.file);
    {
        HostFile file(files);
        int32_t width = 16, height = 16;
        if ((input.options & DESCRIBE_FIRST) != 0) {
            if (file.describe(input.page) == FLT_OK) {
                width = Clamp(file.info.width);
                height = Clamp(file.info.height);
            }
        } else {
            file.options.pageNumber = input.page;
            file.cache.requestedPage = input.page;
        }
        HostBitmap bitmap(width, height, bitsPerPixel >= 1 && bitsPerPixel <= 8 ? bitsPerPixel : 8);
        bitmap.descriptor.bitsPerPixel = bitsPerPixel;
        PageLoad load(file, bitmap, loadDirect);
        load.stopAtDelivery = stopAt;
        load.stopResult = stopResult;
        ArmFault(input, files);
        int32_t result = load.run();
        DisarmFaults(files);
        FuzzExpect(IsResultCode(result) || result == 0 || result == 2, "fltLoad result", result);
        if (bitsPerPixel < 1 || bitsPerPixel > 8) FuzzExpect(result == FLT_ERR_BPP, "bits per pixel", result);
        FuzzExpect(PixkernLiveBitmapStorage() == 0, "bitmap storage left");
        FuzzExpect(PixkernBitmapAccessDepth(&bitmap.descriptor) == 0, "bitmap access left");
        const GifStreamState* state = static_cast<const GifStreamState*>(file.cache.streamState);
        bool interlaced = state != nullptr && (state->image.imageFlags & GIF_INTERLACED) != 0;
        CheckRows(load.rows, RowsOfPage(state, height), interlaced, loadDirect, result, stopAt, stopResult);
    }
    ExpectNothingHeld(files, liveBlocks);
    return 0;
}
