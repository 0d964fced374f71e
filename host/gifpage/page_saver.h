// One fltSave: a page of palette indices, its attributes and where it goes.
// The host's save callbacks hand the plug-in a bitmap prepared at the page's
// bit depth and copy its rows out one at a time.
#ifndef GIFPAGE_PAGE_SAVER_H
#define GIFPAGE_PAGE_SAVER_H

#include <optional>
#include <string>
#include <vector>

#include "host/gifpage/plugin_module.h"

// A page to save: one palette index a pixel, and its palette (at most 256
// entries; the save pads it to 1 << bits entries).
struct PagePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> indices;
    std::vector<PaletteEntry> palette;
};

struct PageAttributes {
    int32_t left = 0;
    int32_t top = 0;
    uint32_t delay = 0;  // milliseconds
    int32_t disposal = 0;
    std::optional<uint8_t> transparentIndex;
    bool userInput = false;
    bool interlace = false;
    std::optional<std::string> comment;
};

// What only a new file gets: the plug-in keeps an existing file's head.
struct FileHead {
    std::optional<uint16_t> loopCount;
    int32_t screenWidth = 0;  // 0: the page's size
    int32_t screenHeight = 0;
    std::optional<std::vector<PaletteEntry>> globalPalette;
    std::optional<uint8_t> backgroundIndex;
};

// Where the page goes, in the page numbering of the plug-in's page locator
// (image pages only).
enum class PagePlacement {
    NEW_FILE,  // the file is written anew
    APPEND,    // added after the last page of an existing file
    INSERT,    // inserted in front of page pageNumber
    REPLACE,   // put in place of page pageNumber
};

struct SaveTarget {
    std::string fileName;
    int32_t bitsPerPixel = 8;
    PagePlacement placement = PagePlacement::NEW_FILE;
    int32_t pageNumber = 1;
};

// Returns the result of fltSave.
int32_t SaveGifPage(const PluginEntries& plugin, ThreadSettings* settings, const SaveTarget& target,
                    const PagePixels& pixels, const PageAttributes& attributes, const FileHead& head);

// The fewest table bits that hold a palette of that many entries (1 to 8).
int32_t BitsForColorCount(size_t colors);

#endif
