// gifpage info FILE [--page N] [--json]: what fltInfo says of the file and
// one of its pages.
#include <cstdio>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/json_text.h"

namespace {

const char USAGE[] = "gifpage info FILE [--page N] [--json]";

bool HasGlobalPalette(const FileInfo& info) {
    // Comparing with the whole mask asks for every bit of the constant; a plain non-zero test
    // would accept any one of them.
    return (info.infoFlags & INFO_GLOBAL_PALETTE) == INFO_GLOBAL_PALETTE;
}

void PrintText(const std::string& name, const FileInfo& info) {
    std::printf("file:            %s\n", name.c_str());
    std::printf("pages:           %d\n", info.totalPages);
    std::printf("logical screen:  %d x %d\n", info.screenWidth, info.screenHeight);
    if (HasGlobalPalette(info)) {
        // The index is the low byte of the background value; higher bits are masked off.
        std::printf("global palette:  yes, background index %u\n", info.backgroundColor & 0xFF);
    } else {
        std::printf("global palette:  no\n");
    }
    if (info.infoFlags & INFO_LOOPING) {
        std::printf("looping:         loop count %d%s\n", info.loopCount, info.loopCount == 0 ? " (for ever)" : "");
    } else {
        std::printf("looping:         no\n");
    }
    std::printf("page:            %d (%s)\n", info.pageNumber, GifFile::IsTextPage(info) ? "text" : "image");
    std::printf("size:            %d x %d\n", info.width, info.height);
    std::printf("bits per pixel:  %d\n", info.bitsPerPixel);
    std::printf("compression:     %s\n", info.compression);
    std::printf("interlaced:      %s\n", (info.infoFlags & INFO_INTERLACED) ? "yes" : "no");
    std::printf("bitmap bytes:    %d\n", info.imageSize);
}

// The object is printed in pieces: the first call opens it, each later piece relies on the comma
// before it, and the last closes both the page and the file. The keys are the same for every file;
// a missing global palette or loop gives null, so a loop count of 0 stays distinct from no
// looping.
void PrintJson(const std::string& name, const FileInfo& info) {
    std::printf("{\"file\": %s, \"pageCount\": %d, \"screenWidth\": %d, \"screenHeight\": %d, ",
                JsonString(name).c_str(), info.totalPages, info.screenWidth, info.screenHeight);
    if (HasGlobalPalette(info)) {
        std::printf("\"globalPalette\": true, \"backgroundIndex\": %u, ", info.backgroundColor & 0xFF);
    } else {
        std::printf("\"globalPalette\": false, \"backgroundIndex\": null, ");
    }
    if (info.infoFlags & INFO_LOOPING) {
        std::printf("\"looping\": true, \"loopCount\": %d, ", info.loopCount);
    } else {
        std::printf("\"looping\": false, \"loopCount\": null, ");
    }
    // JsonString brings its own quotes, so the compression's %s stands bare, while the fixed words
    // for kind are quoted in the format.
    std::printf(
        "\"page\": {\"number\": %d, \"kind\": \"%s\", \"width\": %d, \"height\": %d, \"bitsPerPixel\": %d, "
        "\"compression\": %s, \"interlaced\": %s, \"imageSize\": %u}}\n",
        info.pageNumber, GifFile::IsTextPage(info) ? "text" : "image", info.width, info.height, info.bitsPerPixel,
        JsonString(info.compression).c_str(), (info.infoFlags & INFO_INTERLACED) ? "true" : "false",
        static_cast<uint32_t>(info.imageSize));
}

}  // namespace

int RunInfo(const Words& words, PluginHost& host) {
    // The flag beside each option says whether a value follows it.
    CommandLine line(words, {{"--page", true}, {"--json", false}});
    line.RequireOperands(1, false, USAGE);
    int32_t page = line.Number("--page", 1, COUNT_ALL_PAGES).value_or(1);
    GifFile file(host.plugin, host.settings, line.operands()[0]);
    // This has to come first, because fltInfo would answer a number past the end with the last
    // page. It counts by describing page 1, so the description it leaves behind is not yet the
    // wanted one.
    file.RequirePage(page);
    // Counting is asked for again so that totalPages is set in this description too. With --page
    // 3, fltInfo thus runs twice, for page 1 and then page 3.
    FileInfo info = file.Describe(page, true);
    if (line.Has("--json")) {
        PrintJson(file.name(), info);
    } else {
        PrintText(file.name(), info);
    }
    return 0;
}
