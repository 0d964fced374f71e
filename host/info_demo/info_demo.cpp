// A first host: writes a small two-page GIF of its own, describes each page
// with fltInfo through the kernel's default file streams, and prints what the
// plug-in learned.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "frame/kernel_library.h"

namespace {

// Two 4 x 2 pages coded as literal LZW codes (minimum code size 2), a global
// table of four colours, a looping extension and a graphic control extension.
const std::vector<uint8_t> SAMPLE = {
    'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x91, 1, 0,
    0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
    0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
    0x21, 0xF9, 4, 0x08, 50, 0, 0, 0,
    0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0x00, 2, 2, 0x44, 0x01, 0,
    0x21, 0xF9, 4, 0x05, 25, 0, 3, 0,
    0x2C, 1, 0, 0, 0, 2, 0, 1, 0, 0x40, 2, 2, 0x44, 0x01, 0,
    0x3B};

void PrintInfo(const FileInfo& info) {
    std::printf("page %d of %d: %d x %d, %d bits per pixel, compression %s%s\n", info.pageNumber,
                info.totalPages, info.width, info.height, info.bitsPerPixel, info.compression,
                (info.infoFlags & INFO_INTERLACED) ? ", interlaced" : "");
    std::printf("  logical screen %d x %d", info.screenWidth, info.screenHeight);
    if ((info.infoFlags & INFO_GLOBAL_PALETTE) == INFO_GLOBAL_PALETTE) {
        std::printf(", global palette, background index %u", info.backgroundColor & 0xFF);
    }
    if (info.infoFlags & INFO_LOOPING) std::printf(", loops %d times (0: for ever)", info.loopCount);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    std::string path = folder + "/sample.gif";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::fwrite(SAMPLE.data(), 1, SAMPLE.size(), out);
    std::fclose(out);
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), SAMPLE.size());

    FileOptions options{};
    FileInfo info{};
    ReadCache cache{};
    cache.cacheFlags = CACHE_COUNT_PAGES;
    cache.lastInfo = &info;
    InfoRequest request{};
    request.fileInfo = &info;
    request.readCache = &cache;
    request.fileOptions = &options;
    request.threadSettings = nullptr;  // the kernel's default streams
    int32_t stream = DefaultOpen(path.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    if (stream == STREAM_OPEN_FAILED) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    request.stream = stream;
    int status = 0;
    for (int32_t page = 1; page <= 2; ++page) {
        options.pageNumber = page;
        cache.requestedPage = page;
        int32_t result = fltInfo(&request);
        if (result != FLT_OK) {
            std::fprintf(stderr, "fltInfo of page %d failed with %d\n", page, result);
            status = 1;
            break;
        }
        PrintInfo(info);
    }
    DefaultClose(stream, 0);
    if (cache.streamState != nullptr) KernFreeCache(cache.streamState);
    return status;
}
