// The smallest useful host of the GIF filter plug-in: it describes page 1 of
// a file with fltInfo, decodes it with fltLoad and prints what it got. It
// links the plug-in and the kernel library directly and lets the plug-in use
// the kernel's own file streams (a null ThreadSettings pointer).
//
//   minimal_host FILE.gif
#include <cstdio>

#include "frame/host_records.h"
#include "frame/kernel_library.h"

// Each decoded row arrives here, one palette index a byte at 8 bits per
// pixel; row 0 is the top row.
static int32_t FLT_CALL TakeRow(FileInfo*, BitmapDescriptor* bitmap, uint8_t* row, int32_t, int32_t rowNumber,
                                int32_t, uint32_t userData) {
    uint32_t* checksum = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(userData));
    for (int32_t x = 0; x < bitmap->width; ++x) *checksum = *checksum * 31 + row[x] + static_cast<uint32_t>(rowNumber);
    return FLT_OK;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal_host FILE.gif\n");
        return 2;
    }
    // Describe page 1. The host opens the stream for fltInfo; the read cache
    // keeps the parse state for the load that follows.
    FileOptions options{};
    options.pageNumber = 1;
    FileInfo info{};
    ReadCache cache{};
    cache.requestedPage = 1;
    cache.lastInfo = &info;
    InfoRequest describe{};
    describe.fileInfo = &info;
    describe.readCache = &cache;
    describe.fileOptions = &options;
    describe.stream = DefaultOpen(argv[1], STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    if (describe.stream == STREAM_OPEN_FAILED) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    int32_t result = fltInfo(&describe);
    DefaultClose(describe.stream, 0);

    // Decode it into an 8-bit bitmap of the page's size.
    BitmapDescriptor bitmap{};
    uint32_t checksum = 0;
    if (result == FLT_OK) {
        bitmap.width = info.width;
        bitmap.height = info.height;
        bitmap.bitsPerPixel = 8;
        bitmap.bytesPerLine = BytesPerLine(info.width, 1, info.width, 8);
        LoadRequest load{};
        load.fileName = argv[1];
        load.bitmap = &bitmap;
        load.rowCallback = TakeRow;
        load.callbackUserData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&checksum));
        load.fileInfo = &info;
        load.readCache = &cache;
        load.fileOptions = &options;
        result = fltLoad(&load);
    }
    // The parse state left in the cache is the host's to give back.
    KernFreeCache(cache.streamState);
    if (result != FLT_OK) {
        std::fprintf(stderr, "the plug-in failed with %d\n", result);
        return 1;
    }
    std::printf("%s: %d x %d, %d colours, delay %u ms, row checksum %08x\n", argv[1], info.width, info.height,
                bitmap.colorCount, bitmap.delay, checksum);
    return 0;
}
