#include "host/gifpage/screen_compositor.h"

#include <algorithm>
#include <cstring>

namespace {

enum : int32_t {
    DISPOSE_TO_BACKGROUND = 2,
    DISPOSE_TO_PREVIOUS = 3,
};

}  // namespace

ScreenCompositor::ScreenCompositor(int32_t width, int32_t height) {
    screen_.width = width;
    screen_.height = height;
    screen_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

void ScreenCompositor::ClearRectangle(int32_t left, int32_t top, int32_t width, int32_t height) {
    int32_t x0 = std::max(left, 0);
    int32_t y0 = std::max(top, 0);
    // Adds in 64 bits so that a large left plus width cannot overflow. On a screen 100 wide, left
    // 90 and width 20 clear columns 90 to 99.
    int32_t x1 = std::min<int64_t>(int64_t{left} + width, screen_.width);
    int32_t y1 = std::min<int64_t>(int64_t{top} + height, screen_.height);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            std::memset(&screen_.pixels[(static_cast<size_t>(y) * screen_.width + x) * 4], 0, 4);
        }
    }
}

const RgbaImage& ScreenCompositor::Draw(const PageImage& page) {
    if (hasLastPage_) {
        if (lastDisposal_ == DISPOSE_TO_BACKGROUND) ClearRectangle(lastLeft_, lastTop_, lastWidth_, lastHeight_);
        if (lastDisposal_ == DISPOSE_TO_PREVIOUS) screen_ = beforeLastPage_;
    }
    if (page.disposal == DISPOSE_TO_PREVIOUS) beforeLastPage_ = screen_;
    hasLastPage_ = true;
    lastDisposal_ = page.disposal;
    lastLeft_ = page.left;
    lastTop_ = page.top;
    lastWidth_ = page.width;
    lastHeight_ = page.height;

    for (int32_t y = 0; y < page.height; ++y) {
        int64_t screenY = int64_t{page.top} + y;
        if (screenY < 0 || screenY >= screen_.height) continue;
        // A row that a page cut short never gave leaves what is below.
        if (static_cast<size_t>(y) < page.rowsDelivered.size() && !page.rowsDelivered[static_cast<size_t>(y)])
            continue;
        for (int32_t x = 0; x < page.width; ++x) {
            int64_t screenX = int64_t{page.left} + x;
            if (screenX < 0 || screenX >= screen_.width) continue;
            uint8_t index = page.indices[static_cast<size_t>(y) * page.width + x];
            if (page.transparent && index == page.transparentIndex) continue;
            const PaletteEntry& entry = page.palette[index];
            uint8_t* pixel = &screen_.pixels[(static_cast<size_t>(screenY) * screen_.width + screenX) * 4];
            pixel[0] = entry.red;
            pixel[1] = entry.green;
            pixel[2] = entry.blue;
            pixel[3] = 255;
        }
    }
    return screen_;
}
