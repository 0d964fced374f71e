// gifpage make OUT.gif IMAGE... [--delay MS] [--loop COUNT] [--global-palette]:
// an animation from PNG frames, by one new save and then one append a frame,
// all at one bit depth.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_options.h"
#include "host/gifpage/page_saver.h"

namespace {

const char USAGE[] = "gifpage make OUT.gif IMAGE... [--delay MS] [--loop COUNT] [--global-palette]";

// Whether two names reach one existing file, whatever path leads there.
bool SameFile(const std::string& one, const std::string& other) {
    std::error_code error;
    return std::filesystem::equivalent(one, other, error) && !error;
}

}  // namespace

int RunMake(const Words& words, PluginHost& host) {
    CommandLine line(words, {{"--delay", true}, {"--loop", true}, {"--global-palette", false}});
    line.RequireOperands(2, true, USAGE);
    const std::string& fileName = line.operands()[0];
    // The animation replaces its output whole: over one of its own frames it
    // would lose that picture.
    for (size_t i = 1; i < line.operands().size(); ++i) {
        if (SameFile(fileName, line.operands()[i])) {
            throw UsageError{fileName + " is also one of the frames; writing the animation there would lose it"};
        }
    }
    std::vector<RgbaImage> frames;
    for (size_t i = 1; i < line.operands().size(); ++i) frames.push_back(ReadPng(line.operands()[i]));

    // One palette for all frames with --global-palette, else one a frame; the
    // bit depth is the fewest that holds the largest.
    std::vector<PagePalette> palettes;
    if (line.Has("--global-palette")) {
        std::vector<const RgbaImage*> all;
        for (const RgbaImage& frame : frames) all.push_back(&frame);
        palettes.assign(frames.size(), BuildPalette(all, 256));
    } else {
        for (const RgbaImage& frame : frames) palettes.push_back(BuildPalette({&frame}, 256));
    }
    int32_t bits = 1;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        bits = std::max(bits, BitsForColorCount(palettes[i].entries.size()));
        screenWidth = std::max(screenWidth, frames[i].width);
        screenHeight = std::max(screenHeight, frames[i].height);
    }

    OutputFile output(fileName);
    for (size_t i = 0; i < frames.size(); ++i) {
        PagePixels pixels = MapToPalette(frames[i], palettes[i]);
        PageAttributes attributes = ReadPageAttributes(line, bits, palettes[i]);
        FileHead head;
        SaveTarget target{output.temporaryName(), bits, PagePlacement::APPEND, 1};
        if (i == 0) {
            head = ReadFileHead(line, bits, palettes[i]);
            head.screenWidth = screenWidth;
            head.screenHeight = screenHeight;
            target.placement = PagePlacement::NEW_FILE;
        }
        int32_t result = SaveGifPage(host.plugin, host.settings, target, pixels, attributes, head);
        const std::string& frameName = line.operands()[i + 1];
        if (result != FLT_OK) throw PluginFailure{"fltSave", result, "frame " + frameName + " of " + fileName};
        std::printf("%s: frame %zu %s (%d x %d, %zu colours%s)\n", fileName.c_str(), i + 1, frameName.c_str(),
                    frames[i].width, frames[i].height, palettes[i].entries.size(),
                    palettes[i].exact ? "" : ", reduced by median cut");
    }
    output.Commit();
    std::printf("%s: %zu frames at bit depth %d, screen %d x %d\n", fileName.c_str(), frames.size(), bits, screenWidth,
                screenHeight);
    return 0;
}
