// gifpage pages FILE [--json]: one line per page with its control data, read
// by loads that stop at the first row. A file cut short or damaged lists the
// pages it has, and the command then fails saying where it breaks.
#include <cstdio>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/json_text.h"

namespace {

class PagesCommand : public Command {
public:
    // The parser keeps references to fileName_ and json_ and fills them while parsing, so this
    // object must stay alive and in place until then.
    explicit PagesCommand(CLI::App& app) {
        CLI::App* command = app.add_subcommand(
            "pages",
            "One line per page: number, image-page number, kind, position, size, interlacing, delay (ms), "
            "disposal, transparent index, user input");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        command->add_flag("--json", json_,
                          "JSON Lines: one object a page; \"whole\" is false for the page where a file cut short "
                          "breaks (the image data of other pages is passed over, not decoded)");
    }

    // Looks for the next page before printing the current one, because a break may show only from
    // there. With page 3 cut inside its image data, LoadControl(3) succeeds, TryDescribe(4) fails
    // and the full Load(3) fails too: page 3 is printed as not whole, and the survey ends with
    // pages 3 and wholePages 2.
    int Run(PluginHost& host) override {
        GifFile file(host.plugin, host.settings, fileName_, true);
        PageSurvey survey;
        int32_t imagePage = 0;
        int32_t described = FLT_OK;
        bool more = file.TryDescribe(1, &described);
        if (more && !json_) {
            std::printf("%-5s %-5s %-5s %5s %5s %5s %6s %-10s %6s %8s %11s %s\n", "page", "image", "kind", "left",
                        "top", "width", "height", "interlaced", "delay", "disposal", "transparent", "user-input");
        }
        // Ends when no further page can be described or the current one is not whole, so nothing
        // is read past a damaged page.
        for (int32_t number = 1; more; ++number) {
            survey.pages = number;
            int32_t loaded = FLT_OK;
            PageImage page = file.LoadControl(number, &loaded);
            bool whole = loaded == FLT_OK;
            more = whole && file.TryDescribe(number + 1, &described);
            // A page that looks whole so far may still be cut: the one before
            // a break is loaded in full once the break is seen.
            if (whole && !more && described != FLT_OK) {
                // Only the result is used. If the page loads in full, the break lies after it and
                // the page still counts as whole.
                file.Load(number, &loaded);
                whole = loaded == FLT_OK;
            }
            if (!whole) survey.entryPoint = "fltLoad";
            // Text pages get a line but no image number, so this column matches the image-only
            // page numbers that a save takes.
            if (!page.textPage) ++imagePage;
            Print(number, page.textPage ? 0 : imagePage, page, whole);
            survey.wholePages = whole ? number : number - 1;
            // The page's own load error replaces the one from looking for the next page, so that
            // the failure agrees with the entry point set above.
            if (!whole) described = loaded;
        }
        survey.failure = described;
        if (!survey.damaged()) return 0;
        // With no page described there is no list to report on, so the failure is thrown as one of
        // fltInfo.
        if (survey.pages == 0) {
            throw PluginFailure{"fltInfo", survey.failure, ReadFailureWords(fileName_, 1, survey.failure)};
        }
        return ReportDamage(fileName_, survey);
    }

private:
    // The imagePage of a text page is passed as 0 but not shown: JSON gives null, the table a
    // dash.
    void Print(int32_t number, int32_t imagePage, const PageImage& page, bool whole) const {
        if (json_) {
            nlohmann::json out = {
                {"page", number},
                {"imagePage", page.textPage ? nlohmann::json(nullptr) : nlohmann::json(imagePage)},
                {"kind", page.textPage ? "text" : "image"},
                {"left", page.left},
                {"top", page.top},
                {"width", page.width},
                {"height", page.height},
                {"interlaced", page.interlaced},
                {"delay", page.delay},
                {"disposal", page.disposal},
                {"transparent", page.transparent ? nlohmann::json(page.transparentIndex) : nlohmann::json(nullptr)},
                {"userInput", page.userInput},
                {"whole", whole},
            };
            std::printf("%s\n", JsonLine(out).c_str());
            return;
        }
        std::string image = page.textPage ? "-" : std::to_string(imagePage);
        // A word instead of a number, because 0 is a valid transparent index.
        std::string transparent = page.transparent ? std::to_string(page.transparentIndex) : "none";
        std::printf("%-5d %-5s %-5s %5d %5d %5d %6d %-10s %6u %8d %11s %s%s\n", number, image.c_str(),
                    page.textPage ? "text" : "image", page.left, page.top, page.width, page.height,
                    page.interlaced ? "yes" : "no", page.delay, page.disposal, transparent.c_str(),
                    page.userInput ? "yes" : "no", whole ? "" : "   (cut short)");
    }

    std::string fileName_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> DefinePages(CLI::App& app) { return std::make_unique<PagesCommand>(app); }
