// fltInfo on any bytes: with and without the read cache, with and without the
// counting pass, one page or two pages in a row on the same cache. Beside the
// checks of every target: a failure leaves FileInfo untouched and no state in
// the cache, the page number of the options comes back as it was, and a
// description from the cached state equals the one a fresh parse gives.
#include <cstring>

#include "frame/kernel_library.h"
#include "fuzz/fuzz_checks.h"
#include "tests/support/fake_host.h"

namespace {

enum : uint8_t {
    USE_CACHE = 0x01,
    COUNT_PAGES = 0x02,
    SECOND_PAGE = 0x04,
};

const uint8_t UNWRITTEN = 0xA5;

// Fills FileInfo with a pattern that no description writes, but keeps the
// page number that a cached state is measured against.
void MarkUnwritten(FileInfo* info) {
    int32_t page = info->pageNumber;
    std::memset(info, UNWRITTEN, sizeof(FileInfo));
    info->pageNumber = page;
}

int32_t Describe(HostFile& file, int32_t page, bool useCache) {
    MarkUnwritten(&file.info);
    FileInfo before = file.info;
    int32_t result = file.describe(page, useCache);
    FuzzExpect(IsResultCode(result), "fltInfo result", result);
    FuzzExpect(file.options.pageNumber == page, "page number of the options changed", file.options.pageNumber);
    if (result != FLT_OK) {
        FuzzExpect(std::memcmp(&before, &file.info, sizeof(FileInfo)) == 0, "FileInfo written by a failed walk");
        FuzzExpect(file.cache.streamState == nullptr, "state left in the cache after a failure");
        return result;
    }
    const FileInfo& info = file.info;
    FuzzExpect(info.format == INFO_FORMAT_GIF, "format", info.format);
    FuzzExpect(info.word64 == 1 && info.word68 == 0, "fixed words");
    FuzzExpect(std::strcmp(info.compression, "LZW") == 0 || std::strcmp(info.compression, "None") == 0,
               "compression name");
    FuzzExpect(info.bitsPerPixel >= 1 && info.bitsPerPixel <= 8, "bits per pixel", info.bitsPerPixel);
    FuzzExpect(info.pageNumber >= 1 && info.pageNumber <= (page < 1 ? 1 : page), "page described", info.pageNumber);
    uint32_t rowBytes = ((static_cast<uint32_t>(info.width) * info.bitsPerPixel + 31) / 32) * 4;
    FuzzExpect(static_cast<uint32_t>(info.imageSize) == rowBytes * static_cast<uint32_t>(info.height),
               "image size");
    if (useCache) FuzzExpect(file.cache.streamState != nullptr, "no state in the cache after a walk");
    return result;
}

// The fields of two descriptions of the same page; the looping flag may have
// been met by an earlier, longer walk of the cached state.
void ExpectSameDescription(const FileInfo& cached, const FileInfo& fresh, bool compareLooping) {
    FileInfo a = cached;
    FileInfo b = fresh;
    if (!compareLooping) {
        a.infoFlags &= ~INFO_LOOPING;
        b.infoFlags &= ~INFO_LOOPING;
        a.loopCount = b.loopCount = 0;
    }
    FuzzExpect(std::memcmp(&a, &b, sizeof(FileInfo)) == 0, "cached and fresh descriptions differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t liveBlocks = SettledLiveBlocks();
    FuzzInput input;
    if (!input.parse(data, size)) return 0;
    bool useCache = (input.options & USE_CACHE) != 0;
    bool secondPage = useCache && (input.options & SECOND_PAGE) != 0;
    int32_t page2 = static_cast<int8_t>(input.extra[0]);

    MemoryFiles files;
    files.put("page.gif", input.file);
    {
        HostFile file(files);
        if ((input.options & COUNT_PAGES) != 0) file.cache.cacheFlags = CACHE_COUNT_PAGES;
        ArmFault(input, files);
        int32_t result = Describe(file, input.page, useCache);
        int32_t firstPage = input.page;
        int32_t lastPage = input.page;
        if (secondPage && result == FLT_OK) {
            result = Describe(file, page2, true);
            lastPage = page2;
        }
        DisarmFaults(files);
        FuzzExpect(files.count(StreamOp::Open) == 0 && files.count(StreamOp::Close) == 0,
                   "fltInfo opened or closed a stream");

        if (!input.faulty()) {
            // The same page from a fresh parse, with the same flags.
            HostFile fresh(files);
            fresh.cache.cacheFlags = useCache ? file.cache.cacheFlags : 0;
            int32_t freshResult = Describe(fresh, lastPage, true);
            FuzzExpect(freshResult == result, "cached and fresh results differ", freshResult);
            if (freshResult == FLT_OK) {
                int32_t asked = lastPage < 1 ? 1 : lastPage;
                int32_t pages = fresh.cache.pageCount;
                FuzzExpect(fresh.info.pageNumber == (pages != 0 && asked > pages ? pages : asked),
                           "page number described", fresh.info.pageNumber);
                if (pages != 0 && (fresh.cache.cacheFlags & CACHE_COUNT_PAGES) != 0) {
                    FuzzExpect(fresh.info.totalPages == pages, "total pages", fresh.info.totalPages);
                }
            }
            if (result == FLT_OK && freshResult == FLT_OK) {
                int32_t first = firstPage < 1 ? 1 : firstPage;
                int32_t last = lastPage < 1 ? 1 : lastPage;
                ExpectSameDescription(file.info, fresh.info, last >= first);
            }
        }
    }
    ExpectNothingHeld(files, liveBlocks);
    return 0;
}
