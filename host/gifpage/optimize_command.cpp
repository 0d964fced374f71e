// gifpage optimize FILE [-o OUT]: an animation written again frame by frame
// as make --optimize writes it, from the frames that a viewer shows (each
// page drawn onto the logical screen). Read twice, once for the bit depth
// and once to write, so that a frame at a time is in memory.
#include <algorithm>
#include <cstdio>

#include "host/gifpage/animation_writer.h"
#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/native_files.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_saver.h"
#include "host/gifpage/screen_compositor.h"

namespace {

class OptimizeCommand : public Command {
public:
    explicit OptimizeCommand(CLI::App& app) {
        CLI::App* command =
            app.add_subcommand("optimize",
                               "Write an animation again smaller: each frame cut to what changed, unchanged pixels "
                               "transparent; it shows the same frames");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        command->add_option("-o,--output", output_, "Write there (default: FILE itself, replaced when complete)");
    }

    int Run(PluginHost& host) override {
        GifFile file(host.plugin, host.settings, fileName_);
        int32_t pages = file.CountPages();
        FileInfo head = file.Describe(1);
        if (head.screenWidth <= 0 || head.screenHeight <= 0 ||
            int64_t{head.screenWidth} * head.screenHeight > LARGEST_PICTURE_PIXELS) {
            throw HostFailure{fileName_ + " has a logical screen that cannot be drawn (" +
                              std::to_string(head.screenWidth) + " x " + std::to_string(head.screenHeight) + ")"};
        }
        AnimationSettings settings;
        settings.optimize = true;
        settings.screenWidth = head.screenWidth;
        settings.screenHeight = head.screenHeight;
        if (head.infoFlags & INFO_LOOPING) settings.loopCount = static_cast<uint16_t>(head.loopCount);
        std::string comment = file.Comment(1);
        if (!comment.empty()) settings.comment = comment;

        // The first reading: one palette for all frames when their colours
        // fit in one (with an entry for unchanged pixels if there is room),
        // else the entries the largest frame needs.
        size_t entries = 1;
        PaletteBuilder withTransparent(256, true, false);
        PaletteBuilder withoutTransparent(256, false, false);
        {
            ScreenCompositor compositor(head.screenWidth, head.screenHeight);
            for (int32_t number = 1; number <= pages; ++number) {
                const RgbaImage& screen = compositor.Draw(file.Load(number));
                entries =
                    std::max(entries, FramePaletteEntries(settings, static_cast<size_t>(number - 1), screen, 256));
                withTransparent.Add(screen);
                withoutTransparent.Add(screen);
            }
        }
        if (withTransparent.fits()) {
            settings.globalPalette = withTransparent.Finish();
        } else if (withoutTransparent.fits()) {
            settings.globalPalette = withoutTransparent.Finish();
        }
        if (settings.globalPalette) entries = settings.globalPalette->entries.size();
        settings.bits = BitsForColorCount(entries);

        std::string target = output_.empty() ? fileName_ : output_;
        OutputFile output(target);
        AnimationWriter writer(host, output.temporaryName(), settings);
        ScreenCompositor compositor(head.screenWidth, head.screenHeight);
        for (int32_t number = 1; number <= pages; ++number) {
            PageImage page = file.Load(number);
            AnimationFrame frame;
            frame.screen = compositor.Draw(page);
            frame.delay = page.delay;
            frame.userInput = page.userInput;
            frame.name = "page " + std::to_string(number);
            writer.Add(std::move(frame));
        }
        writer.Finish();
        FileStatus before = StatFile(fileName_);
        FileStatus after = StatFile(output.temporaryName());
        output.Commit();
        std::printf("%s: %s, %lld bytes (was %lld)\n", target.c_str(), CountOf(pages, "frame", "frames").c_str(),
                    static_cast<long long>(after.size), static_cast<long long>(before.size));
        return 0;
    }

private:
    std::string fileName_;
    std::string output_;
};

}  // namespace

std::unique_ptr<Command> DefineOptimize(CLI::App& app) { return std::make_unique<OptimizeCommand>(app); }
