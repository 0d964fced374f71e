// gifpage pages FILE [--json]: one line per page, with the control data that
// loading the page gives.
#include <cstdio>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/json_text.h"

namespace {

const char USAGE[] = "gifpage pages FILE [--json]";

// to_string widens the index to int, so index 65 prints as 65 and not as the letter A. The caller
// supplies the word for no transparency, because JSON needs null where the table says none.
std::string TransparentText(const PageImage& page, const char* none) {
    return page.transparent ? std::to_string(page.transparentIndex) : none;
}

}  // namespace

// Loads the pages one after another and prints each before loading the next, so only one page's
// pixels are held by the loop at a time. Each JSON line is an object of its own, with no enclosing
// array.
int RunPages(const Words& words, PluginHost& host) {
    CommandLine line(words, {{"--json", false}});
    line.RequireOperands(1, false, USAGE);
    bool json = line.Has("--json");
    GifFile file(host.plugin, host.settings, line.operands()[0]);
    int32_t count = file.CountPages();
    if (!json) {
        // These column widths must match the row format in the loop, or the headings drift from
        // their values.
        std::printf("%-5s %-5s %-5s %5s %5s %5s %6s %-10s %6s %8s %11s %s\n", "page", "image", "kind", "left", "top",
                    "width", "height", "interlaced", "delay", "disposal", "transparent", "user-input");
    }
    int32_t imagePage = 0;
    for (int32_t number = 1; number <= count; ++number) {
        PageImage page = file.Load(number);
        // Counts image pages alone: for an image, a text page and an image, the pages are 1, 2, 3
        // and the image numbers 1, none, 2.
        if (!page.textPage) ++imagePage;
        std::string image = page.textPage ? (json ? "null" : "-") : std::to_string(imagePage);
        if (json) {
            // The image number and transparent index go in unquoted, so that they read as JSON
            // numbers or null.
            std::printf(
                "{\"page\": %d, \"imagePage\": %s, \"kind\": \"%s\", \"left\": %d, \"top\": %d, \"width\": %d, "
                "\"height\": %d, \"interlaced\": %s, \"delay\": %u, \"disposal\": %d, \"transparent\": %s, "
                "\"userInput\": %s}\n",
                number, image.c_str(), page.textPage ? "text" : "image", page.left, page.top, page.width,
                page.height, page.interlaced ? "true" : "false", page.delay, page.disposal,
                TransparentText(page, "null").c_str(), page.userInput ? "true" : "false");
        } else {
            std::printf("%-5d %-5s %-5s %5d %5d %5d %6d %-10s %6u %8d %11s %s\n", number, image.c_str(),
                        page.textPage ? "text" : "image", page.left, page.top, page.width, page.height,
                        page.interlaced ? "yes" : "no", page.delay, page.disposal,
                        TransparentText(page, "none").c_str(), page.userInput ? "yes" : "no");
        }
    }
    return 0;
}
