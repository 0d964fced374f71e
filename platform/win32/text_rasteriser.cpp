// The text rasteriser on Windows: a monochrome GDI bitmap selected into a
// memory context with a fixed-pitch font of the OEM character set. Text is
// drawn white on a black surface with a transparent background, so that each
// character sets its own pixels to 1 and nothing else. Each character is
// clipped to its cell: for small cells GDI may choose a font larger than the
// cell, whose characters would otherwise reach into the cells around them.
#include <windows.h>

#include "frame/kernel_library.h"
#include "platform/platform.h"

struct TextSurface {
    HBITMAP bitmap;
    HFONT font;
    HDC screen;  // null where the system has no display context
    HDC memory;
    HGDIOBJ previousBitmap;
    HGDIOBJ previousFont;
    int32_t cellWidth;
    int32_t cellHeight;
};

namespace {

// Restores the memory context's own objects and deletes both contexts and the
// font; the bitmap stays.
void EndDrawing(TextSurface* surface) {
    if (surface->memory != nullptr) {
        if (surface->previousBitmap != nullptr) SelectObject(surface->memory, surface->previousBitmap);
        if (surface->previousFont != nullptr) SelectObject(surface->memory, surface->previousFont);
        DeleteDC(surface->memory);
    }
    if (surface->screen != nullptr) DeleteDC(surface->screen);
    if (surface->font != nullptr) DeleteObject(surface->font);
    surface->memory = nullptr;
    surface->screen = nullptr;
    surface->font = nullptr;
    surface->previousBitmap = nullptr;
    surface->previousFont = nullptr;
}

}  // namespace

TextSurface* PlatformCreateTextSurface(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight) {
    if (width <= 0 || height <= 0) return nullptr;
    TextSurface* surface = static_cast<TextSurface*>(KernCalloc(1, sizeof(TextSurface)));
    if (surface == nullptr) return nullptr;
    surface->cellWidth = cellWidth;
    surface->cellHeight = cellHeight;
    surface->bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    surface->font = CreateFontA(cellHeight, cellWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, OEM_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, nullptr);
    // A memory context compatible with the display; where there is no display
    // context, one compatible with the application's current screen.
    surface->screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    surface->memory = CreateCompatibleDC(surface->screen);
    if (surface->bitmap == nullptr || surface->font == nullptr || surface->memory == nullptr) {
        PlatformDeleteTextSurface(surface);
        return nullptr;
    }
    surface->previousBitmap = SelectObject(surface->memory, surface->bitmap);
    surface->previousFont = SelectObject(surface->memory, surface->font);
    SetTextColor(surface->memory, RGB(255, 255, 255));
    SetBkMode(surface->memory, TRANSPARENT);
    SetTextAlign(surface->memory, TA_LEFT | TA_TOP);
    PatBlt(surface->memory, 0, 0, width, height, BLACKNESS);
    return surface;
}

void PlatformDrawCharacter(TextSurface* surface, int32_t x, int32_t y, uint8_t character) {
    if (surface->memory == nullptr) return;
    char text = static_cast<char>(character);
    RECT cell = {x, y, x + surface->cellWidth, y + surface->cellHeight};
    ExtTextOutA(surface->memory, x, y, ETO_CLIPPED, &cell, &text, 1, nullptr);
}

void PlatformReadTextBits(TextSurface* surface, uint8_t* bits, int32_t byteCount) {
    EndDrawing(surface);
    if (byteCount > 0) GetBitmapBits(surface->bitmap, byteCount, bits);
}

void PlatformDeleteTextSurface(TextSurface* surface) {
    EndDrawing(surface);
    if (surface->bitmap != nullptr) DeleteObject(surface->bitmap);
    KernFree(surface);
}
