/*
 * Turns parsed command-line options into the two records a save takes: the page's attributes and
 * the head of a new file. Both readers limit palette indices by the page's bit depth and fall back
 * on the picture's palette or the records' defaults where an option is absent.
 */
#include "host/gifpage/page_options.h"

#include "host/gifpage/host_failures.h"

namespace {

// At 4 bits the limit is 15, at 8 bits 255, which still fits the uint8_t casts below.
int32_t LargestIndex(int32_t bits) { return (1 << bits) - 1; }

}  // namespace

PageAttributes ReadPageAttributes(const CommandLine& line, int32_t bits, const PagePalette& palette) {
    PageAttributes attributes;
    // GIF stores delays as 16-bit hundredths of a second, hence 65535 * 10 milliseconds as the
    // limit.
    attributes.delay = static_cast<uint32_t>(line.Number("--delay", 0, 655350).value_or(0));
    attributes.disposal = line.Number("--disposal", 0, 7).value_or(0);
    attributes.left = line.Number("--left", 0, 65535).value_or(0);
    attributes.top = line.Number("--top", 0, 65535).value_or(0);
    // Tests for presence, not value, so --transparent 0 picks entry 0 instead of the palette's
    // choice.
    if (std::optional<int32_t> index = line.Number("--transparent", 0, LargestIndex(bits))) {
        attributes.transparentIndex = static_cast<uint8_t>(*index);
    } else {
        attributes.transparentIndex = palette.transparentIndex;
    }
    attributes.userInput = line.Has("--user-input");
    attributes.interlace = line.Has("--interlace");
    attributes.comment = line.Value("--comment");
    return attributes;
}

FileHead ReadFileHead(const CommandLine& line, int32_t bits, const PagePalette& palette) {
    FileHead head;
    if (std::optional<int32_t> loop = line.Number("--loop", 0, 65535)) head.loopCount = static_cast<uint16_t>(*loop);
    if (std::optional<std::string> screen = line.Value("--screen")) {
        // For 320x200 the x is at 3, leaving "320" before it and "200" after it.
        size_t x = screen->find('x');
        if (x == std::string::npos) throw UsageError{"--screen takes WIDTHxHEIGHT, as in 320x200"};
        head.screenWidth = ParseNumber(screen->substr(0, x), 1, 65535, "the screen width");
        head.screenHeight = ParseNumber(screen->substr(x + 1), 1, 65535, "the screen height");
    }
    if (line.Has("--global-palette")) head.globalPalette = palette.entries;
    if (std::optional<int32_t> index = line.Number("--background", 0, LargestIndex(bits))) {
        head.backgroundIndex = static_cast<uint8_t>(*index);
    }
    return head;
}
