/*
 * Plays the host for fltInfo and fltLoad, on streams held by MemoryFiles. HostFile owns the file
 * info, options and cache, and describe fills them through a stream opened for that one call.
 * PageLoad points its request at the same structures, so a load starts from what the last describe
 * left, and both the HostFile and the HostBitmap have to outlive it. Rows come back through
 * RecordRow, which collects them for the test to inspect.
 */
#include "tests/support/fake_host.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "frame/kernel_library.h"
#include "host/pixkern/pixkern_control.h"

HostFile::HostFile(MemoryFiles& files_, std::string name_) : files(files_), name(std::move(name_)) {
    // The request and the cache point into this object, so it has to stay where it was built.
    infoRequest.fileInfo = &info;
    infoRequest.readCache = &cache;
    infoRequest.fileOptions = &options;
    infoRequest.threadSettings = files.settings();
    cache.lastInfo = &info;
}

HostFile::~HostFile() { dropState(); }

void HostFile::dropState() {
    if (cache.streamState != nullptr) KernFreeCache(cache.streamState);
    // Clearing the pointer lets dropState run again, as the destructor does, without a second
    // free.
    cache.streamState = nullptr;
}

int32_t HostFile::describe(int32_t page, bool useCache) {
    int32_t stream = files.openForHost(name);
    int32_t result = describeThrough(stream, page, useCache);
    files.closeForHost(stream);
    return result;
}

int32_t HostFile::describeThrough(int32_t stream, int32_t page, bool useCache) {
    options.pageNumber = page;
    cache.requestedPage = page;
    infoRequest.readCache = useCache ? &cache : nullptr;
    infoRequest.stream = stream;
    return fltInfo(&infoRequest);
}

HostBitmap::HostBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
    descriptor.width = width;
    descriptor.height = height;
    descriptor.bitsPerPixel = bitsPerPixel;
    descriptor.bytesPerLine = BytesPerLine(width, 1, width, bitsPerPixel);
}

HostBitmap::~HostBitmap() { PixkernDisposeBitmap(&descriptor); }

PageLoad::PageLoad(HostFile& file, HostBitmap& bitmap, bool loadDirect) : file_(file), bitmap_(bitmap) {
    request.fileName = file.name.c_str();
    request.bitmap = &bitmap.descriptor;
    request.rowCallback = RecordRow;
    // The callback's user data has 32 bits, so this needs addresses that fit in them; RecordRow
    // casts the value back.
    request.callbackUserData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    request.loadDirect = loadDirect ? 1 : 0;
    request.fileInfo = &file.info;
    request.readCache = &file.cache;
    request.threadSettings = file.files.settings();
    request.fileOptions = &file.options;
}

int32_t PageLoad::run() {
    // stopAtDelivery counts from the start of each run, so earlier rows have to go.
    rows.clear();
    return fltLoad(&request);
}

int32_t FLT_CALL PageLoad::RecordRow(FileInfo*, BitmapDescriptor* bitmap, uint8_t* row, int32_t flags,
                                     int32_t rowNumber, int32_t, uint32_t userData) {
    PageLoad* self = reinterpret_cast<PageLoad*>(static_cast<uintptr_t>(userData));
    int32_t length = bitmap->bytesPerLine > 0 ? bitmap->bytesPerLine : 0;
    int32_t streamCalls = static_cast<int32_t>(self->file_.files.log().size());
    self->rows.push_back(DeliveredRow{rowNumber, flags, Bytes(row, row + length), streamCalls});
    // The index is zero-based and the row is already stored: with stopAtDelivery 2, the third row
    // is recorded and then stopResult is returned.
    if (static_cast<int32_t>(self->rows.size()) - 1 == self->stopAtDelivery) return self->stopResult;
    return 1;
}

void SettleThreadSettings() {
    // A request without a FileInfo installs the settings and fails at once.
    MemoryFiles files;
    InfoRequest request{};
    request.threadSettings = files.settings();
    fltInfo(&request);
}

bool WalksToTrailer(const Bytes& file) {
    MemoryFiles files;
    files.put("page.gif", file);
    HostFile walk(files);
    return walk.describe(COUNT_ALL_PAGES, false) == FLT_OK;
}

std::string CorpusPath(const std::string& name) {
    std::string path = std::string(GIFFLT_CORPUS_DIR) + "/" + name;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) return "";
    std::fclose(probe);
    return path;
}

Bytes ReadFileBytes(const std::string& path) {
    // Binary mode keeps line-end bytes unchanged for byte-for-byte comparisons. A file that cannot
    // be opened gives empty Bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
