// fltDeletePage on an in-memory copy of any bytes, any page. Beside the
// checks of every target: without a fault the result is FLT_OK or
// FLT_ERR_PAGE; a page not found, or a file not opened, leaves the bytes as
// they were; a deletion from a file that the plug-in walks to its trailer
// leaves one that it still walks to the trailer, with fewer pages.
#include "fuzz/fuzz_checks.h"
#include "tests/support/fake_host.h"

namespace {

enum : uint8_t { KEEP_STALE_BYTES = 0x01 };

// The pages the plug-in's walk counts on its way to the trailer: 0 for a
// file without pages, -1 when the walk breaks off before the trailer.
int32_t PagesToTrailer(const Bytes& file) {
    MemoryFiles files;
    files.put("page.gif", file);
    HostFile walk(files);
    int32_t result = walk.describe(COUNT_ALL_PAGES);
    if (result == FLT_ERR_FORMAT) return 0;
    return result == FLT_OK ? walk.cache.pageCount : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t liveBlocks = SettledLiveBlocks();
    FuzzInput input;
    if (!input.parse(data, size)) return 0;

    MemoryFiles files;
    files.cutAtZeroWrite = (input.options & KEEP_STALE_BYTES) == 0;
    files.put("page.gif", input.file);
    DeletePageRequest request{};
    request.fileName = "page.gif";
    request.pageNumber = input.page;
    request.threadSettings = files.settings();
    ArmFault(input, files);
    int32_t result = fltDeletePage(&request);
    DisarmFaults(files);
    ExpectNothingHeld(files, liveBlocks);

    FuzzExpect(IsResultCode(result), "fltDeletePage result", result);
    const Bytes& after = files.get("page.gif");
    if (result == FLT_ERR_PAGE || result == FLT_ERR_CREATE || result == FLT_ERR_NOMEM) {
        FuzzExpect(after == input.file, "file changed by a failure before the move", result);
    }
    if (input.faulty()) return 0;
    FuzzExpect(result == FLT_OK || result == FLT_ERR_PAGE, "fltDeletePage result without a fault", result);
    if (result == FLT_OK) {
        FuzzExpect(files.cutAtZeroWrite ? after.size() < input.file.size() : after.size() >= input.file.size(),
                   "file length after the deletion");
        int32_t pagesBefore = PagesToTrailer(input.file);
        if (pagesBefore > 0 && pagesBefore < COUNT_ALL_PAGES) {
            int32_t pagesAfter = PagesToTrailer(after);
            FuzzExpect(pagesAfter >= 0 && pagesAfter < pagesBefore, "pages after the deletion", pagesAfter);
        }
    }
    return 0;
}
