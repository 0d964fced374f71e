// fltSave into any existing bytes: appending, inserting before or replacing
// any page, or writing the file anew, a small page of 1 to 8 bits per pixel.
// Beside the checks of every target: releaseBitmap comes once and last after
// prepareBitmap, with no stream open and every block given back; a file the
// save refuses is left as it was; and a save into a file that the plug-in
// walks to its trailer that succeeds leaves one it still walks to the trailer,
// one page longer when the page was added.
#include "fuzz/fuzz_checks.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_save_host.h"

namespace {

enum : uint8_t {
    MODE_MASK = 0x03,  // 0 append, 1 insert, 2 replace, 3 a new file
    GLOBAL_PALETTE = 0x04,
    INTERLACE = 0x08,
    LOOPING = 0x10,
    WITH_COMMENT = 0x20,
    KEEP_STALE_BYTES = 0x40,
};

// The result of a save whose page could not be moved to its place.
const int32_t PAGE_NOT_PLACED = 0;

int32_t PagesToTrailer(const Bytes& file) {
    MemoryFiles files;
    files.put("out.gif", file);
    HostFile walk(files, "out.gif");
    if (walk.describe(COUNT_ALL_PAGES) != FLT_OK) return -1;
    return walk.cache.pageCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t liveBlocks = SettledLiveBlocks();
    FuzzInput input;
    if (!input.parse(data, size)) return 0;
    int32_t mode = input.options & MODE_MASK;
    int32_t bitsPerPixel = 1 + input.extra[1] % 8;
    int32_t width = 1 + input.extra[2] % 16;
    int32_t height = 1 + input.extra[3] % 16;
    int32_t colours = 1 << bitsPerPixel;
    Bytes pixels;
    for (int32_t i = 0; i < width * height; ++i)
        pixels.push_back(static_cast<uint8_t>((i * 7 + input.extra[0]) % colours));

    MemoryFiles files;
    files.cutAtZeroWrite = (input.options & KEEP_STALE_BYTES) == 0;
    files.put("out.gif", input.file);
    int32_t result = 0;
    {
        SaveHost host(files, width, height, pixels, bitsPerPixel, colours);
        if ((input.options & WITH_COMMENT) != 0) host.setComment("fuzz");
        uint32_t optionFlags = 0;
        if ((input.options & GLOBAL_PALETTE) != 0) optionFlags |= OPT_GLOBAL_PALETTE;
        if ((input.options & INTERLACE) != 0) optionFlags |= OPT_INTERLACE;
        if ((input.options & LOOPING) != 0) optionFlags |= OPT_LOOP;
        if (mode == 0) host.request.saveFlags |= SAVE_APPEND;
        if (mode == 1) optionFlags |= OPT_INSERT_PAGE;
        if (mode == 2) optionFlags |= OPT_REPLACE_PAGE;
        host.options.optionFlags = optionFlags;
        host.options.pageNumber = mode == 3 ? 1 : input.page;
        ArmFault(input, files);
        result = host.save();
        DisarmFaults(files);
        FuzzExpect(IsResultCode(result) || result == PAGE_NOT_PLACED, "fltSave result", result);
        FuzzExpect(host.releaseProblem().empty(), "releaseBitmap not once and last");
    }
    ExpectNothingHeld(files, liveBlocks);

    const Bytes& after = files.get("out.gif");
    if (result == FLT_ERR_FORMAT || result == FLT_ERR_BPP) {
        FuzzExpect(after == input.file, "a refused file was changed", result);
    }
    if (input.faulty() || mode == 3) return 0;
    int32_t pagesBefore = PagesToTrailer(input.file);
    if (pagesBefore < 1 || pagesBefore >= COUNT_ALL_PAGES - 1) return 0;
    if (result == FLT_OK || result == PAGE_NOT_PLACED) {
        int32_t pagesAfter = PagesToTrailer(after);
        FuzzExpect(pagesAfter >= 1, "a save left a file that does not walk to its trailer", result);
        if (mode != 2 || result == PAGE_NOT_PLACED) {
            FuzzExpect(pagesAfter == pagesBefore + 1, "pages after adding one", pagesAfter - pagesBefore);
        }
    }
    return 0;
}
