// gifpage extract FILE -o OUT [--page N | --all] [--coalesce]: pages decoded
// to PNG (colours, the transparent index as alpha 0) or PGM (the raw palette
// indices).
#include <cstdio>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/page_names.h"
#include "host/gifpage/screen_compositor.h"

namespace {

const char USAGE[] = "gifpage extract FILE -o OUT [--page N | --all] [--coalesce]";

enum class OutputKind { PNG, PGM };

// A screen larger than this is refused before it is made: a hostile file may
// claim 65535 x 65535.
const int64_t LARGEST_SCREEN_PIXELS = int64_t{1} << 26;

void WritePage(const std::string& name, OutputKind kind, const PageImage& page) {
    if (kind == OutputKind::PGM) {
        WritePgm(name, page.width, page.height, page.indices);
    } else {
        WritePng(name, PageColors(page));
    }
}

}  // namespace

int RunExtract(const Words& words, PluginHost& host) {
    CommandLine line(words, {{"-o", true}, {"--page", true}, {"--all", false}, {"--coalesce", false}});
    line.RequireOperands(1, false, USAGE);
    std::optional<std::string> output = line.Value("-o");
    if (!output) throw UsageError{std::string("usage: ") + USAGE};
    OutputKind kind;
    if (HasExtension(*output, ".png")) {
        kind = OutputKind::PNG;
    } else if (HasExtension(*output, ".pgm")) {
        kind = OutputKind::PGM;
    } else {
        throw UsageError{"the output name must end in .png or .pgm: " + *output};
    }
    // The result is not needed: the call is there to throw when both options are given, so that
    // further down --all implies that --page is absent.
    line.OneOf({"--page", "--all"});
    bool all = line.Has("--all");
    bool coalesce = line.Has("--coalesce");
    if (coalesce && kind == OutputKind::PGM) {
        throw UsageError{"--coalesce draws colours: write it to a .png"};
    }
    // Checked before the file is opened, so that a refused name pattern ends the command before
    // any page is decoded.
    if (all) CheckPageNamePattern(*output);

    GifFile file(host.plugin, host.settings, line.operands()[0]);
    int32_t count = file.CountPages();
    int32_t first = line.Number("--page", 1, COUNT_ALL_PAGES).value_or(1);
    // Under --all, first has fallen back to 1 and last is the page count; otherwise both are the
    // one page wanted. The same loops thus serve both cases.
    int32_t last = all ? count : first;
    if (!all) file.RequirePage(first);

    if (!coalesce) {
        for (int32_t number = first; number <= last; ++number) {
            std::string name = all ? PageName(*output, number) : *output;
            PageImage page = file.Load(number);
            WritePage(name, kind, page);
            std::printf("page %d -> %s (%d x %d)\n", number, name.c_str(), page.width, page.height);
        }
        return 0;
    }

    // Every page up to the last one wanted is drawn, as a viewer would.
    const FileInfo& info = file.Describe(1);
    int32_t screenWidth = info.screenWidth;
    int32_t screenHeight = info.screenHeight;
    // A screen without area leaves nothing to draw on, so it is refused before the compositor is
    // made.
    if (screenWidth <= 0 || screenHeight <= 0) throw HostFailure{file.name() + " has an empty logical screen"};
    // The product is formed in 64 bits, since 65535 x 65535 is 4294836225 and does not fit in
    // int32_t. A screen of 8192 x 8192 has 67108864 pixels, exactly the limit, and is still drawn.
    if (int64_t{screenWidth} * screenHeight > LARGEST_SCREEN_PIXELS) {
        throw HostFailure{file.name() + " has a logical screen too large to draw (" + std::to_string(screenWidth) +
                          " x " + std::to_string(screenHeight) + ")"};
    }
    ScreenCompositor compositor(screenWidth, screenHeight);
    // The loop starts at 1 even for --page 5, because a coalesced page shows what the earlier ones
    // left on the screen. Pages 1 to 4 are then drawn but not written.
    for (int32_t number = 1; number <= last; ++number) {
        const RgbaImage& screen = compositor.Draw(file.Load(number));
        if (number < first) continue;
        std::string name = all ? PageName(*output, number) : *output;
        WritePng(name, screen);
        std::printf("page %d -> %s (%d x %d, coalesced)\n", number, name.c_str(), screenWidth, screenHeight);
    }
    return 0;
}
