// The options of add and make that describe the page and the new file's head.
#ifndef GIFPAGE_PAGE_OPTIONS_H
#define GIFPAGE_PAGE_OPTIONS_H

#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/page_saver.h"

// --delay, --disposal, --transparent, --user-input, --left, --top,
// --interlace, --comment. Without --transparent, the palette's transparent
// entry (if the picture has transparent pixels) is the transparent index.
PageAttributes ReadPageAttributes(const CommandLine& line, int32_t bits, const PagePalette& palette);

// --loop, --screen WxH, --global-palette (the page palette becomes the
// global colour table), --background.
FileHead ReadFileHead(const CommandLine& line, int32_t bits, const PagePalette& palette);

#endif
