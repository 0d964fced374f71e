// gifpage add FILE IMAGE [--insert N | --replace N | --append] [page options]:
// one fltSave of a PNG picture into an existing GIF file, in place (or on a
// copy with --safe). New files are make's: add never creates one.
#include <cstdio>

#include "host/gifpage/color_reduction.h"
#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/native_files.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/page_options.h"
#include "host/gifpage/page_saver.h"

namespace {

// Adds one page in two stages: everything that can refuse the job is checked first, and only then
// is the file edited. The constructor ties the options to the fields, and Run reads those fields
// once the command line is parsed. Run takes the page count, screen size and bit depth from the
// existing file, measures the picture against them and turns it into palette indices. The edit
// target is created after the last of these checks, so a refused picture or option leaves the file
// as it was. The save must succeed before Commit is called, and the closing report reads the file
// again.
class AddCommand : public Command {
public:
    // An option that is not given leaves its field at the default set below, so those defaults
    // also tell Run what was left out.
    explicit AddCommand(CLI::App& app) {
        CLI::App* command = app.add_subcommand(
            "add",
            "Save a PNG picture as a page of an existing GIF file, in place (at the end unless --insert or "
            "--replace say where)");
        command->add_option("FILE", fileName_, "The GIF file, which must exist (gifpage make makes new ones)")
            ->required();
        command->add_option("IMAGE", pictureName_, "The PNG picture")->required();
        CLI::Option* insert =
            AddNumber(*command, "--insert", insert_, 1, 65535, "Put the page in front of image page N");
        CLI::Option* replace =
            AddNumber(*command, "--replace", replace_, 1, 65535, "Put the page in place of image page N");
        CLI::Option* append =
            command->add_flag("--append", append_, "Put the page after the last page (the default)");
        // An exclusion in CLI11 works in both directions, so these two lines cover all three
        // pairs. Run relies on this: at most one of insert_ and replace_ is not 0.
        insert->excludes(replace)->excludes(append);
        replace->excludes(append);
        command
            ->add_option_function<std::string>(
                "--delay",
                [this](const std::string& text) {
                    delay_ = static_cast<uint32_t>(ParseNumber(text, 0, LONGEST_DELAY_MS, "--delay"));
                },
                "How long the page shows, in milliseconds (kept to the nearest hundredth of a second)")
            ->type_name("MS");
        command
            ->add_option_function<std::string>(
                "--disposal", [this](const std::string& text) { disposal_ = ParseDisposal(text); },
                "What a viewer does with the page before the next: none, background, previous, or 0 to 7")
            ->type_name("METHOD");
        // The range here is only the widest a GIF palette allows. The real limit depends on the
        // file and is tested in Run.
        AddNumber(*command, "--transparent", transparent_, 0, 255,
                  "The transparent palette index (default: the "
                  "entry of the picture's transparent pixels)");
        command->add_flag("--user-input", userInput_, "A viewer waits for the user before the next page");
        AddNumber(*command, "--left", left_, 0, 65535, "The page's place on the logical screen (default 0)");
        AddNumber(*command, "--top", top_, 0, 65535, "The page's place on the logical screen (default 0)");
        command->add_flag("--interlace", interlace_, "Store the rows interlaced");
        command->add_option("--comment", comment_, "A comment in front of the page");
        command->add_flag("--reduce", reduce_, "Cut the picture's colours to what the file's bit depth holds");
        command->add_flag("--allow-outside", allowOutside_,
                          "Add a page that reaches outside the file's logical screen (which is never grown)");
        AddColorOptions(*command, colors_);
        command->add_flag("--safe", safe_,
                          "Edit a copy and rename it over FILE, so that an interruption loses nothing");
    }

    // Returns 0 only after the page is saved and the file has been read again. Refusals leave by
    // exception: HostFailure for what the file or picture does not allow, UsageError for a
    // transparent index out of range, PluginFailure for a code from fltSave.
    int Run(PluginHost& host) override {
        std::string trouble = FileTrouble(fileName_);
        if (!trouble.empty()) {
            // The hint is added only for a missing file, as writing a new one is no answer to
            // other trouble with an existing file.
            if (StatFile(fileName_).kind == FileKind::MISSING) trouble += "; gifpage make writes a new file";
            throw HostFailure{trouble};
        }
        // The plug-in walks the file before anything is written to it; a
        // file it cannot read is left as it is.
        GifFile file(host.plugin, host.settings, fileName_);
        int32_t images = file.CountImagePages();
        const FileInfo& head = file.Describe(1);
        int32_t screenWidth = head.screenWidth;
        int32_t screenHeight = head.screenHeight;
        int32_t tableBits = FileTableBits(fileName_);
        // 0 stands for appending and passes the test below whatever the count. With 2 image pages,
        // 3 is refused for --insert as well as for --replace: a page behind the last one is
        // appended, not inserted.
        int32_t placeAt = insert_ ? insert_ : replace_;
        if (placeAt > images) {
            throw HostFailure{"there is no image page " + std::to_string(placeAt) + " in " + fileName_ +
                              ", which has " + CountOf(images, "image page", "image pages")};
        }

        RgbaImage picture = ReadPng(pictureName_);
        // The sums are made in 64 bits so that a large offset plus a large width cannot overflow.
        // Offsets are never negative, so only the right and bottom edges need a test. On a screen
        // 200 wide, a picture 120 wide fits at left 80 (200) but not at 81 (201).
        if (!allowOutside_ &&
            (int64_t{left_} + picture.width > screenWidth || int64_t{top_} + picture.height > screenHeight)) {
            throw HostFailure{pictureName_ + " (" + std::to_string(picture.width) + " x " +
                              std::to_string(picture.height) + " at " + std::to_string(left_) + "," +
                              std::to_string(top_) + ") reaches outside the logical screen of " + fileName_ + " (" +
                              std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                              "), which adding a page never grows: viewers cut it off. --allow-outside adds it "
                              "anyway; gifpage make writes a file with a screen that holds it"};
        }
        // The palette may use the smaller of the file's table size and the colour limit from the
        // options. At bit depth 4 the table holds 16: a limit of 256 gives 16, a limit of 10 gives
        // 10.
        size_t room = size_t{1} << tableBits;
        if (static_cast<size_t>(colors_.colors) < room) room = static_cast<size_t>(colors_.colors);
        // Above 256 the count is reported only as "more than 256". A picture that needs 20 entries
        // where 16 fit stops here, unless --reduce lets BuildPalette bring it down to 16.
        size_t needed = CountPaletteNeeds(picture, 256).entries();
        if (needed > room && !reduce_) {
            throw HostFailure{pictureName_ + " needs " +
                              (needed > 256 ? std::string("more than 256 colours")
                                            : CountOf(static_cast<long long>(needed), "colour", "colours")) +
                              ", but " + fileName_ + " takes pages of bit depth " + std::to_string(tableBits) +
                              " (" + CountOf(static_cast<long long>(size_t{1} << tableBits), "colour", "colours") +
                              " at most): --reduce cuts it to " + std::to_string(room) +
                              ", or gifpage make writes a new file at the depth its pages need"};
        }
        PagePalette palette = BuildPalette(picture, room);
        // Whether the palette is exact decides what dithering is asked for, since an exact palette
        // has no colour error to spread.
        PagePixels pixels = MapToPalette(picture, palette, colors_.DitherFor(!palette.exact));

        PageAttributes attributes;
        attributes.left = left_;
        attributes.top = top_;
        attributes.delay = StoredDelay(delay_, pictureName_);
        attributes.disposal = disposal_;
        // An index from the command line wins over the one the palette found. The test is for >= 0
        // because 0 is a valid index.
        attributes.transparentIndex = transparent_ >= 0 ? std::optional<uint8_t>(static_cast<uint8_t>(transparent_))
                                                        : palette.transparentIndex;
        if (attributes.transparentIndex && *attributes.transparentIndex >= room) {
            throw UsageError{"--transparent must be below " + std::to_string(room) + " in " + fileName_};
        }
        attributes.userInput = userInput_;
        attributes.interlace = interlace_;
        // An empty --comment counts as none given.
        if (!comment_.empty()) attributes.comment = comment_;

        EditTarget edit(fileName_, safe_);
        PagePlacement placement = insert_    ? PagePlacement::INSERT
                                  : replace_ ? PagePlacement::REPLACE
                                             : PagePlacement::APPEND;
        // Pages count from 1, so an append passes 1 rather than the 0 that marks a missing option.
        SaveTarget target{edit.name(), tableBits, placement, placeAt > 0 ? placeAt : 1};
        int32_t result = SaveGifPage(host.plugin, host.settings, target, pixels, attributes, FileHead{});
        // Throwing here leaves Commit uncalled, so with --safe the copy does not take the place of
        // FILE.
        if (result != FLT_OK) {
            throw PluginFailure{"fltSave", result, "cannot add " + pictureName_ + " to " + fileName_};
        }
        edit.Commit();
        // Opened after Commit and under the file's own name, so that the count reported includes
        // the new page.
        GifFile written(host.plugin, host.settings, fileName_);
        std::string reduced = palette.exact ? "" : std::string(", reduced by ") + QuantiserName();
        std::printf("%s: %s %s (%d x %d, bit depth %d, %s%s), now %s\n", fileName_.c_str(),
                    insert_    ? "inserted"
                    : replace_ ? "replaced a page with"
                               : "added",
                    pictureName_.c_str(), picture.width, picture.height, tableBits,
                    CountOf(static_cast<long long>(palette.entries.size()), "colour", "colours").c_str(),
                    reduced.c_str(), CountOf(written.CountPages(), "page", "pages").c_str());
        return 0;
    }

private:
    std::string fileName_;
    std::string pictureName_;
    // 0 means not given, here and in replace_: the options accept 1 and up.
    int32_t insert_ = 0;
    bool append_ = false;
    int32_t replace_ = 0;
    uint32_t delay_ = 0;
    int32_t disposal_ = 0;
    // -1 means not given, as 0 to 255 are all real indices.
    int32_t transparent_ = -1;
    bool userInput_ = false;
    int32_t left_ = 0;
    int32_t top_ = 0;
    bool interlace_ = false;
    std::string comment_;
    bool reduce_ = false;
    bool allowOutside_ = false;
    ColorOptions colors_;
    bool safe_ = false;
};

}  // namespace

// The option callbacks hold the command's address, so the caller must keep the returned object
// alive while the app parses.
std::unique_ptr<Command> DefineAdd(CLI::App& app) { return std::make_unique<AddCommand>(app); }
