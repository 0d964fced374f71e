// gifpage extract FILE -o OUT [--page N | --all] [--coalesce]: pages decoded
// to PNG (colours, the transparent index as alpha 0) or PGM (the raw palette
// indices). From a file cut short or damaged, the pages before the break
// are written whole and the page it cuts with the rows that came (the rest
// transparent); the command then fails saying where the file breaks.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/image_files.h"
#include "host/gifpage/page_names.h"
#include "host/gifpage/screen_compositor.h"

namespace {

enum class OutputKind { PNG, PGM };

// The flags are counted because rows need not arrive from the top down. An interlaced page of 16
// rows that breaks after rows 0, 8, 4 and 12 gives 4, though row 12 was the last to come.
int32_t RowsDelivered(const PageImage& page) {
    return static_cast<int32_t>(std::count(page.rowsDelivered.begin(), page.rowsDelivered.end(), true));
}

// CLI11 keeps references to the option fields and fills them while parsing, so the object must
// stay at one address from its constructor until Run. Run checks the options before it opens the
// file, then walks the pages in order, writing as it goes and noting in a PageSurvey how far it
// came.
class ExtractCommand : public Command {
public:
    explicit ExtractCommand(CLI::App& app) {
        CLI::App* command = app.add_subcommand(
            "extract",
            "Decode pages: OUT.png as RGBA (transparent pixels alpha 0), OUT.pgm as raw palette indices");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        command
            ->add_option("-o,--output", output_,
                         "The picture to write; with --all it holds one %d for the page number")
            ->required();
        CLI::Option* page =
            AddNumber(*command, "--page", page_, 1, COUNT_ALL_PAGES, "The page to decode (default 1)");
        command->add_flag("--all", all_, "Every page, each to its own file")->excludes(page);
        command->add_flag("--coalesce", coalesce_, "Draw the pages onto the logical screen as a viewer shows them");
    }

    int Run(PluginHost& host) override {
        OutputKind kind;
        if (HasExtension(output_, ".png")) {
            kind = OutputKind::PNG;
        } else if (HasExtension(output_, ".pgm")) {
            kind = OutputKind::PGM;
        } else {
            throw UsageError{"the output name must end in .png or .pgm: " + output_};
        }
        // A drawn screen is RGBA and has no palette indices that a PGM could hold.
        if (coalesce_ && kind == OutputKind::PGM) throw UsageError{"--coalesce draws colours: write it to a .png"};
        if (all_) CheckPageNamePattern(output_);

        // The last argument keeps one stream open for the whole walk and lets a small file be
        // served from memory.
        GifFile file(host.plugin, host.settings, fileName_, true);
        int32_t first = page_;
        int32_t last = all_ ? COUNT_ALL_PAGES : first;
        std::optional<ScreenCompositor> compositor;
        if (coalesce_) compositor.emplace(ScreenFor(file));

        PageSurvey survey;
        int32_t described = FLT_OK;
        // Each screen builds on the pages before it, so coalescing starts at page 1 whatever page
        // was asked for: --page 3 --coalesce draws 1, 2 and 3 but writes only 3.
        int32_t number = coalesce_ ? 1 : first;
        // A single page is reached directly, so the pages before it are entered as passed. With
        // --page 5 both counts start at 4, and if page 5 is not there, 4 < 5 leads to RequirePage
        // below.
        if (!all_ && !coalesce_) survey.pages = survey.wholePages = first - 1;
        for (; number <= last; ++number) {
            // Both the end of the file and a failure end the walk here; described tells them
            // apart, staying FLT_OK at a plain end.
            if (!file.TryDescribe(number, &described)) break;
            // Set before the load, while wholePages follows only after a full one: a page that
            // breaks while loading leaves pages one ahead of wholePages.
            survey.pages = number;
            int32_t loaded = FLT_OK;
            PageImage page = file.Load(number, &loaded);
            if (compositor) {
                const RgbaImage& screen = compositor->Draw(page);
                // With --all, first is 1, because CLI11 refuses --page beside it, so every screen
                // is written.
                if (number >= first) Write(number, &screen, page, loaded);
            } else {
                Write(number, nullptr, page, loaded);
            }
            // The rows that came are already written by now. The load's result replaces the
            // describe's, so that the survey names the call that really failed.
            if (loaded != FLT_OK) {
                described = loaded;
                survey.entryPoint = "fltLoad";
                break;
            }
            survey.wholePages = number;
        }
        survey.failure = described;
        if (survey.damaged()) {
            // Not even the first page could be described, so nothing was written and the failure
            // is thrown instead of reported as a break between pages.
            if (survey.pages == 0)
                throw PluginFailure{"fltInfo", described, ReadFailureWords(fileName_, 1, described)};
            return ReportDamage(fileName_, survey);
        }
        // The walk stopped short of the page asked for: it is not in the file.
        if (!all_ && survey.pages < first) file.RequirePage(first);
        return 0;
    }

private:
    // Page 1 is described only to fill in the screen size; a file whose first page cannot be
    // described throws here, before any output.
    ScreenCompositor ScreenFor(GifFile& file) {
        const FileInfo& info = file.Describe(1);
        if (info.screenWidth <= 0 || info.screenHeight <= 0) {
            throw HostFailure{fileName_ + " has an empty logical screen"};
        }
        // Multiplied in 64 bits, since GIF's 16-bit sides can reach 65535 x 65535 = 4294836225,
        // more than an int32_t holds.
        if (int64_t{info.screenWidth} * info.screenHeight > LARGEST_PICTURE_PIXELS) {
            throw HostFailure{fileName_ + " has a logical screen too large to draw (" +
                              std::to_string(info.screenWidth) + " x " + std::to_string(info.screenHeight) + ")"};
        }
        return ScreenCompositor(info.screenWidth, info.screenHeight);
    }

    // Writes one page, or the screen as it shows the page, and says so. The
    // page's own colours are made only for a picture in colour.
    void Write(int32_t number, const RgbaImage* screen, const PageImage& page, int32_t loaded) {
        std::string name = all_ ? PageName(output_, number) : output_;
        int32_t width = screen != nullptr ? screen->width : page.width;
        int32_t height = screen != nullptr ? screen->height : page.height;
        if (HasExtension(output_, ".pgm")) {
            WritePgm(name, page.width, page.height, page.indices);
        } else if (screen != nullptr) {
            WritePng(name, *screen);
        } else {
            WritePng(name, PageColors(page));
        }
        std::printf("page %d -> %s (%d x %d%s", number, name.c_str(), width, height,
                    coalesce_ ? ", coalesced" : "");
        // The printed line is still open here, so the note on a cut page lands inside its
        // brackets, as in "only 1 row of 40 came before the break".
        if (loaded != FLT_OK) {
            std::printf("; only %s of %d came before the break, the rest is transparent",
                        CountOf(RowsDelivered(page), "row", "rows").c_str(), page.height);
        }
        std::printf(")\n");
    }

    std::string fileName_;
    std::string output_;
    int32_t page_ = 1;
    bool all_ = false;
    bool coalesce_ = false;
};

}  // namespace

std::unique_ptr<Command> DefineExtract(CLI::App& app) { return std::make_unique<ExtractCommand>(app); }
