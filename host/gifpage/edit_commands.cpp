// gifpage delete FILE PAGE and gifpage comment FILE [--page N].
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "host/gifpage/command_line.h"
#include "host/gifpage/commands.h"
#include "host/gifpage/gif_file.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/result_names.h"

namespace {

const char DELETE_USAGE[] = "gifpage delete FILE PAGE   (PAGE counts image pages only; last names the last one)";
const char COMMENT_USAGE[] = "gifpage comment FILE [--page N]";

}  // namespace

int RunDelete(const Words& words, PluginHost& host) {
    CommandLine line(words, {});
    line.RequireOperands(2, false, DELETE_USAGE);
    const std::string& fileName = line.operands()[0];
    const std::string& pageText = line.operands()[1];
    int32_t page = pageText == "last" ? PAGE_LAST : ParseNumber(pageText, 1, 65535, "the page");
    std::string name = fileName;
    DeletePageRequest request{};
    request.fileName = name.c_str();
    request.pageNumber = page;
    request.threadSettings = host.settings;
    int32_t result = host.plugin.deletePage(&request);
    if (result != FLT_OK) throw PluginFailure{"fltDeletePage", result, "image page " + pageText + " of " + fileName};
    // The page is gone whatever the count says: a file left without pages, or
    // one that had no trailer, deletes its page but cannot be walked, and a
    // failure reported now would have the user delete another page.
    GifFile file(host.plugin, host.settings, fileName);
    try {
        int32_t pages = file.CountPages();
        std::printf("%s: deleted image page %s, now %d pages\n", fileName.c_str(), pageText.c_str(), pages);
    } catch (const PluginFailure& failure) {
        std::printf("%s: deleted image page %s; the pages left cannot be counted (%s)\n", fileName.c_str(),
                    pageText.c_str(), DescribeFailure(failure.entryPoint, failure.result).c_str());
    }
    return 0;
}

int RunComment(const Words& words, PluginHost& host) {
    CommandLine line(words, {{"--page", true}});
    line.RequireOperands(1, false, COMMENT_USAGE);
    int32_t page = line.Number("--page", 1, COUNT_ALL_PAGES).value_or(1);
    GifFile file(host.plugin, host.settings, line.operands()[0]);
    file.RequirePage(page);
    std::string text = file.Comment(page);
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);  // the comment's bytes as they are
#endif
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw HostFailure{"cannot write the comment"};
    return 0;
}
