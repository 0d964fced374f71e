// gifpage make OUT.gif IMAGE[:DELAY]... [options]: an animation from PNG
// frames, read one at a time in two passes (the first finds the screen and
// the bit depth the frames need, the second writes them), so that no more
// than a few frames are in memory at once.
#include <algorithm>
#include <cstdio>

#include "host/gifpage/animation_writer.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/native_files.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_options.h"
#include "host/gifpage/page_saver.h"

namespace {

struct FrameSource {
    std::string name;
    // Milliseconds taken from the word itself; empty when it names none, and the --delay list then
    // decides.
    std::optional<uint32_t> delay;
};

// "ball.png:40" is ball.png shown for 40 ms.
FrameSource ReadFrameSource(const std::string& word) {
    // Only the last colon can start a delay, so "a:40:50" is the file "a:40" shown for 50 ms. A
    // colon at either end leaves the whole word as the name.
    size_t colon = word.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == word.size()) return FrameSource{word, {}};
    std::string digits = word.substr(colon + 1);
    // Anything but digits after the colon belongs to the name: "C:\ball.png" stays whole, and so
    // does "ball.png:-5".
    if (digits.find_first_not_of("0123456789") != std::string::npos) return FrameSource{word, {}};
    return FrameSource{word.substr(0, colon),
                       static_cast<uint32_t>(ParseNumber(digits, 0, LONGEST_DELAY_MS, "the delay of " + word))};
}

// The options are bound to the members of this object during construction, parsing fills them, and
// Run reads them afterwards.
class MakeCommand : public Command {
public:
    // The options keep references to the members and the lambdas keep this, so the object must
    // stay alive at the same address until parsing is over.
    explicit MakeCommand(CLI::App& app) {
        CLI::App* command = app.add_subcommand(
            "make",
            "Write a new animation from PNG frames, each a whole picture: it shows them exactly, and "
            "takes the bit depth they need");
        command->add_option("OUT", fileName_, "The GIF file to write")->required();
        command->add_option("IMAGE", frameWords_, "The frames, each IMAGE or IMAGE:DELAY (ms)")->required();
        command
            ->add_option("--delay", delays_,
                         "Delays in ms: one for every frame, or a list (100,50,50) whose last entry holds for the "
                         "frames after it; kept to the nearest hundredth of a second")
            ->type_name("MS[,MS...]");
        // The option is kept in a variable because --optimize names it below as one it cannot be
        // combined with.
        CLI::Option* disposal = command->add_option_function<std::string>(
            "--disposal", [this](const std::string& text) { disposal_ = ParseDisposal(text); },
            "Every frame's disposal: none, background, previous, or 0 to 7 (default: chosen so that each frame "
            "shows its own picture)");
        disposal->type_name("METHOD");
        command
            ->add_option_function<std::string>(
                "--loop",
                [this](const std::string& text) {
                    loop_ = static_cast<uint16_t>(ParseNumber(text, 0, 65535, "--loop"));
                },
                "Loop COUNT times after the first showing; 0 loops for ever")
            ->type_name("COUNT");
        command->add_flag("--global-palette", globalPalette_,
                          "One palette for every frame, as the global colour table");
        command->add_option("--screen", screen_, "The logical screen (default: the largest frame)")
            ->type_name("WxH");
        AddNumber(*command, "--background", background_, 0, 255, "The background index of the global palette");
        command->add_option("--comment", comment_, "A comment in front of the first frame");
        command->add_flag("--interlace", interlace_, "Store the rows interlaced");
        command
            ->add_flag("--optimize", optimize_,
                       "Smaller file: each frame cut to what changed, its unchanged pixels transparent")
            ->excludes(disposal);
        AddColorOptions(*command, colors_);
    }

    // The checks of names, delays, screen size and background all come before the output's
    // temporary file is made, so a refusal there leaves nothing on disk to remove.
    int Run(PluginHost& host) override {
        std::vector<FrameSource> frames;
        for (const std::string& word : frameWords_) frames.push_back(ReadFrameSource(word));
        // The animation replaces its output whole: over one of its own frames
        // it would lose that picture.
        for (const FrameSource& frame : frames) {
            // The files are compared, not the spellings, so "./a.png" and "a.png" count as one. An
            // output that does not exist yet matches no frame.
            if (SameFile(fileName_, frame.name)) {
                throw UsageError{fileName_ +
                                 " is also one of the frames; writing the animation there would lose it"};
            }
        }
        // The second pass takes delays.size() - 1, so the list must hold at least one entry;
        // without --delay it is a single 0.
        std::vector<uint32_t> delays = delays_.empty() ? std::vector<uint32_t>{0} : ParseDelays(delays_);
        for (uint32_t& delay : delays) delay = StoredDelay(delay, "--delay");
        for (FrameSource& frame : frames) {
            if (frame.delay) frame.delay = StoredDelay(*frame.delay, frame.name);
        }

        AnimationSettings settings;
        settings.optimize = optimize_;
        settings.disposal = disposal_;
        settings.loopCount = loop_;
        settings.interlace = interlace_;
        settings.colors = colors_;
        if (!comment_.empty()) settings.comment = comment_;
        if (!screen_.empty()) {
            ParseScreenSize(screen_, &settings.screenWidth, &settings.screenHeight);
        } else {
            // Width and height are maximised separately: frames of 100 x 50 and 60 x 80 give a
            // screen of 100 x 80, which is the size of neither.
            for (const FrameSource& frame : frames) {
                int32_t width = 0;
                int32_t height = 0;
                ReadPngSize(frame.name, &width, &height);
                settings.screenWidth = std::max(settings.screenWidth, width);
                settings.screenHeight = std::max(settings.screenHeight, height);
            }
        }

        // Every frame is drawn whole on the screen: a screen of more pixels
        // than a picture may have is refused before any is made.
        if (settings.screenWidth > 65535 || settings.screenHeight > 65535 ||
            int64_t{settings.screenWidth} * settings.screenHeight > LARGEST_PICTURE_PIXELS) {
            // The product in the test is taken in 64 bits because sides of 65535 give
            // 4,294,836,225, more than an int32_t holds.
            throw HostFailure{"the frames need a logical screen of " + std::to_string(settings.screenWidth) +
                              " x " + std::to_string(settings.screenHeight) + ", too large to draw"};
        }

        // First pass: the entries the frames need, or their one palette.
        size_t most = static_cast<size_t>(colors_.colors);
        size_t entries = 1;
        std::optional<PaletteBuilder> shared;
        // With --global-palette all frames feed this one builder, which is also told whether the
        // frames will be optimized, since unchanged pixels then want a transparent entry.
        if (globalPalette_) shared.emplace(most, optimize_);
        for (size_t i = 0; i < frames.size(); ++i) {
            // The picture lives for one turn of the loop only, which is why the second pass has to
            // read the file again.
            RgbaImage screen = OnScreen(ReadPng(frames[i].name), settings.screenWidth, settings.screenHeight);
            if (shared) {
                shared->Add(screen);
                continue;
            }
            // The most demanding frame decides: frames that need 3, 17 and 9 entries leave 17
            // here. The settings passed in must already hold the screen size, the disposal and the
            // optimize choice.
            entries = std::max(entries, FramePaletteEntries(settings, i, screen, most));
        }
        if (shared) {
            // Finish may be called only when every frame has been added. The finished palette's
            // own size then replaces the starting value of 1.
            settings.globalPalette = shared->Finish();
            entries = settings.globalPalette->entries.size();
        }
        settings.bits = BitsForColorCount(entries);
        if (background_ >= 0) {
            // This cannot be checked while parsing, as the limit depends on the depth just found:
            // at 4 bits the indices 0 to 15 pass and 16 is refused. The limit is the size of a
            // table of that depth, not the number of entries in use.
            if (background_ >= (1 << settings.bits)) {
                throw UsageError{"--background must be below " + std::to_string(1 << settings.bits) +
                                 " at the bit depth these frames need (" + std::to_string(settings.bits) + ")"};
            }
            settings.backgroundIndex = static_cast<uint8_t>(background_);
        }

        // Second pass: the frames written one by one.
        OutputFile output(fileName_);
        AnimationWriter writer(host, output.temporaryName(), settings);
        for (size_t i = 0; i < frames.size(); ++i) {
            AnimationFrame frame;
            frame.screen = OnScreen(ReadPng(frames[i].name), settings.screenWidth, settings.screenHeight);
            // A frame's own delay wins, and the last list entry repeats: 100,50,50 over five
            // frames gives 100, 50, 50, 50, 50. A frame with its own delay still uses up its place
            // in the list, so the later entries do not shift.
            frame.delay = frames[i].delay.value_or(delays[std::min(i, delays.size() - 1)]);
            frame.name = frames[i].name;
            writer.Add(std::move(frame));
        }
        // The writer must finish before Commit, which gives the file its final name as it stands.
        writer.Finish();
        output.Commit();
        std::printf("%s: %s at bit depth %d (%s a frame at most), screen %d x %d\n", fileName_.c_str(),
                    CountOf(static_cast<long long>(frames.size()), "frame", "frames").c_str(), settings.bits,
                    CountOf(1LL << settings.bits, "colour", "colours").c_str(), settings.screenWidth,
                    settings.screenHeight);
        return 0;
    }

private:
    std::string fileName_;
    std::vector<std::string> frameWords_;
    std::string delays_;
    // Empty means that no disposal was asked for; 0 is a value of its own.
    std::optional<int32_t> disposal_;
    // Empty when --loop is absent, which differs from 0, a request to loop for ever.
    std::optional<uint16_t> loop_;
    bool globalPalette_ = false;
    std::string screen_;
    // -1 lies outside the option's range of 0 to 255 and marks that no background was given.
    int32_t background_ = -1;
    std::string comment_;
    bool interlace_ = false;
    bool optimize_ = false;
    ColorOptions colors_;
};

}  // namespace

std::unique_ptr<Command> DefineMake(CLI::App& app) { return std::make_unique<MakeCommand>(app); }
