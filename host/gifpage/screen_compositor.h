// Pages drawn onto the logical screen one after another, as a viewer shows an
// animation: the screen starts transparent; a page's transparent pixels leave
// what is below; before the next page is drawn, disposal 2 clears the page's
// rectangle to transparent and disposal 3 puts back what was there before the
// page; other methods leave the page in place.
#ifndef GIFPAGE_SCREEN_COMPOSITOR_H
#define GIFPAGE_SCREEN_COMPOSITOR_H

#include "host/gifpage/page_image.h"

class ScreenCompositor {
public:
    ScreenCompositor(int32_t width, int32_t height);

    // Disposes of the page drawn before, then draws this one. Returns the
    // screen as it shows this page.
    const RgbaImage& Draw(const PageImage& page);

private:
    void ClearRectangle(int32_t left, int32_t top, int32_t width, int32_t height);

    RgbaImage screen_;
    RgbaImage beforeLastPage_;
    bool hasLastPage_ = false;
    int32_t lastDisposal_ = 0;
    int32_t lastLeft_ = 0;
    int32_t lastTop_ = 0;
    int32_t lastWidth_ = 0;
    int32_t lastHeight_ = 0;
};

#endif
