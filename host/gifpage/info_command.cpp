// gifpage info FILE [--page N] [--json]: what fltInfo says of the file and
// one of its pages. A file cut short or damaged is described as far as it
// can be read, and the command then fails saying where it breaks.
#include <cstdio>

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/json_text.h"

namespace {

// Each bit of the mask has to be set; a plain non-zero test would accept a part of a mask of
// several bits.
bool HasGlobalPalette(const FileInfo& info) {
    return (info.infoFlags & INFO_GLOBAL_PALETTE) == INFO_GLOBAL_PALETTE;
}

// An empty damage string means that the count succeeded; otherwise its words are printed beside
// the number of pages that could be described.
void PrintText(const std::string& name, const FileInfo& info, int32_t pages, const std::string& damage) {
    std::printf("file:            %s\n", name.c_str());
    if (damage.empty()) {
        std::printf("pages:           %d\n", pages);
    } else {
        std::printf("pages:           %d readable (%s)\n", pages, damage.c_str());
    }
    std::printf("logical screen:  %d x %d\n", info.screenWidth, info.screenHeight);
    if (HasGlobalPalette(info)) {
        // Only the low byte is the index: a field of 0x1234 prints 52.
        std::printf("global palette:  yes, background index %u\n", info.backgroundColor & 0xFF);
    } else {
        std::printf("global palette:  no\n");
    }
    // A loop count of 0 means endless looping, so the flag, not the count, tells whether the file
    // loops at all.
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

// The keys are the same for every file. What does not apply is null rather than left out, so a
// reader can tell loopCount 0 (for ever) from null (no looping).
void PrintJson(const std::string& name, const FileInfo& info, int32_t pages, const std::string& damage) {
    nlohmann::json out;
    out["file"] = name;
    out["pageCount"] = pages;
    out["damage"] = damage.empty() ? nlohmann::json(nullptr) : nlohmann::json(damage);
    out["screenWidth"] = info.screenWidth;
    out["screenHeight"] = info.screenHeight;
    out["globalPalette"] = HasGlobalPalette(info);
    out["backgroundIndex"] = HasGlobalPalette(info) ? nlohmann::json(info.backgroundColor & 0xFF) : nullptr;
    bool looping = (info.infoFlags & INFO_LOOPING) != 0;
    out["looping"] = looping;
    out["loopCount"] = looping ? nlohmann::json(info.loopCount) : nullptr;
    // The compression name is copied up to its first zero byte or the end of its array, whichever
    // comes first. imageSize is written as unsigned, so a field of -1 would appear as 4294967295.
    out["page"] = {
        {"number", info.pageNumber},
        {"kind", GifFile::IsTextPage(info) ? "text" : "image"},
        {"width", info.width},
        {"height", info.height},
        {"bitsPerPixel", info.bitsPerPixel},
        {"compression", std::string(info.compression, strnlen(info.compression, sizeof info.compression))},
        {"interlaced", (info.infoFlags & INFO_INTERLACED) != 0},
        {"imageSize", static_cast<uint32_t>(info.imageSize)},
    };
    std::printf("%s\n", JsonLine(out).c_str());
}

// The constructor binds the options to the fields below, and parsing fills them in before Run. The
// object therefore has to stay alive, at the same address, until parsing is over.
class InfoCommand : public Command {
public:
    explicit InfoCommand(CLI::App& app) {
        CLI::App* command =
            app.add_subcommand("info", "The file and one page as fltInfo describes them, with the page count");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        AddNumber(*command, "--page", page_, 1, COUNT_ALL_PAGES, "The page to describe (default 1)");
        command->add_flag("--json", json_, "One JSON object");
    }

    // Counts the pages, falls back to a page-by-page survey if the count fails, then describes the
    // page asked for. With a survey that reached 3 pages, --page 3 is printed and the command
    // still ends with status 1, while --page 4 is refused.
    int Run(PluginHost& host) override {
        GifFile file(host.plugin, host.settings, fileName_, true);
        int32_t pages = 0;
        std::string damage;
        PageSurvey survey;
        try {
            pages = file.CountPages();
        } catch (const PluginFailure&) {
            // Not a GIF file at all, or nothing of it readable: the failure
            // stands as it is.
            if (!FileTrouble(fileName_).empty()) throw;
            // The count fails as a whole on a broken file, so the walk finds how many pages can
            // still be described. If there are none, the rethrow passes on the failure of
            // CountPages itself.
            survey = file.Survey();
            if (survey.pages == 0) throw;
            pages = survey.pages;
            damage = DamageWords(fileName_, survey);
        }
        // This has to come before Describe, since fltInfo answers with the last page for any
        // number beyond it: --page 5 on a 3-page file would otherwise print page 3.
        if (page_ > pages) {
            throw HostFailure{"there is no page " + std::to_string(page_) + " in " + fileName_ + ", which has " +
                              CountOf(pages, "page", "pages")};
        }
        FileInfo info = file.Describe(page_);
        if (json_) {
            PrintJson(fileName_, info, pages, damage);
        } else {
            PrintText(fileName_, info, pages, damage);
        }
        // survey is filled in only on the path that sets damage, so it is passed on only then. The
        // description has been printed by this point.
        return damage.empty() ? 0 : ReportDamage(fileName_, survey);
    }

private:
    std::string fileName_;
    int32_t page_ = 1;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> DefineInfo(CLI::App& app) { return std::make_unique<InfoCommand>(app); }
