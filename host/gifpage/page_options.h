// What add and make share in a page's attributes: delays as GIF keeps them
// (hundredths of a second), and the options that set the attributes.
#ifndef GIFPAGE_PAGE_OPTIONS_H
#define GIFPAGE_PAGE_OPTIONS_H

#include <string>

#include "host/gifpage/command_line.h"
#include "host/gifpage/page_saver.h"

// The delay a page stores for one given in milliseconds: the nearest
// hundredth of a second. Says so on standard error when that changes it.
uint32_t StoredDelay(uint32_t milliseconds, const std::string& whose);

// The options for the quantiser: --colors, --dither, --no-dither.
struct ColorOptions {
    int32_t colors = 256;
    bool dither = false;
    bool noDither = false;
    // Dithering when asked, else when the colours had to be reduced.
    bool DitherFor(bool reduced) const { return dither || (reduced && !noDither); }
};
void AddColorOptions(CLI::App& command, ColorOptions& options);

#endif
