// gifpage delete FILE PAGE [--safe] and gifpage comment FILE [--page N].
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/output_file.h"
#include "host/gifpage/result_names.h"

namespace {

// Deletes a page through the plug-in, on the file or copy that EditTarget names. PAGE stays text
// until Run because it may be the word last, and the messages repeat it as typed.
class DeleteCommand : public Command {
public:
    explicit DeleteCommand(CLI::App& app) {
        CLI::App* command = app.add_subcommand("delete", "Remove one image page from FILE, in place");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        command->add_option("PAGE", pageText_, "The image page to remove (image pages only), or last")->required();
        command->add_flag("--safe", safe_,
                          "Edit a copy and rename it over FILE, so that an interruption loses nothing");
    }

    int Run(PluginHost& host) override {
        // The page text is checked before the file is touched, so a bad number changes nothing.
        int32_t page = pageText_ == "last" ? PAGE_LAST : ParseNumber(pageText_, 1, 65535, "the page");
        std::string trouble = FileTrouble(fileName_);
        if (!trouble.empty()) throw HostFailure{trouble};
        EditTarget target(fileName_, safe_);
        // request.fileName points into this string, so it has to stay alive until deletePage
        // returns.
        std::string name = target.name();
        DeletePageRequest request{};
        request.fileName = name.c_str();
        request.pageNumber = page;
        request.threadSettings = host.settings;
        int32_t result = host.plugin.deletePage(&request);
        if (result == FLT_ERR_PAGE) {
            // The count for the message is taken from fileName_ and not from the name being
            // edited; the deletion has failed and Commit has not run.
            GifFile file(host.plugin, host.settings, fileName_);
            throw PluginFailure{"fltDeletePage", result,
                                "there is no image page " + pageText_ + " in " + fileName_ + ", which has " +
                                    CountOf(file.CountImagePages(), "image page", "image pages")};
        }
        if (result != FLT_OK) {
            throw PluginFailure{"fltDeletePage", result,
                                "cannot delete image page " + pageText_ + " of " + fileName_};
        }
        // Commit is reached only after a successful deletion, and it has to come before the count
        // below, which opens fileName_ and would otherwise see the old file with --safe.
        target.Commit();
        std::string deleted = pageText_ == "last" ? "the last image page" : "image page " + pageText_;
        // The page is gone whatever the count says: a file left without pages, or
        // one that had no trailer, deletes its page but cannot be walked, and a
        // failure reported now would have the user delete another page.
        GifFile file(host.plugin, host.settings, fileName_);
        // Only a PluginFailure from the count is turned into a message, and the command still
        // returns 0; other exceptions pass through.
        try {
            int32_t pages = file.CountPages();
            std::printf("%s: deleted %s, now %s\n", fileName_.c_str(), deleted.c_str(),
                        CountOf(pages, "page", "pages").c_str());
        } catch (const PluginFailure& failure) {
            std::printf("%s: deleted %s; the pages left cannot be counted (%s)\n", fileName_.c_str(),
                        deleted.c_str(), DescribeFailure(failure.entryPoint, failure.result).c_str());
        }
        return 0;
    }

private:
    std::string fileName_;
    std::string pageText_;
    bool safe_ = false;
};

// Writes the comment alone, with no heading or added line end, so that the output can be
// redirected to a file unchanged.
class CommentCommand : public Command {
public:
    explicit CommentCommand(CLI::App& app) {
        CLI::App* command =
            app.add_subcommand("comment", "The bytes of the comment in force for a page, on standard output");
        command->add_option("FILE", fileName_, "The GIF file")->required();
        AddNumber(*command, "--page", page_, 1, COUNT_ALL_PAGES, "The page (default 1)");
    }

    int Run(PluginHost& host) override {
        GifFile file(host.plugin, host.settings, fileName_);
        // Checked before anything is written, so a refused page leaves standard output empty.
        file.RequirePage(page_);
        std::string text = file.Comment(page_);
        // Text already buffered goes out before the mode changes. In text mode, Windows would
        // write each line feed in the comment as a carriage return and a line feed.
        std::fflush(stdout);
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);  // the comment's bytes as they are
#endif
        // The length comes from the string, so zero bytes inside the comment are written too; an
        // empty comment writes nothing and succeeds.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            throw HostFailure{"cannot write the comment"};
        }
        return 0;
    }

private:
    std::string fileName_;
    int32_t page_ = 1;
};

}  // namespace

// The options refer to fields of the returned command, so the caller must keep it until parsing
// and Run are over.
std::unique_ptr<Command> DefineDelete(CLI::App& app) { return std::make_unique<DeleteCommand>(app); }
std::unique_ptr<Command> DefineComment(CLI::App& app) { return std::make_unique<CommentCommand>(app); }
