/*
 * Plays the host for the plug-in: it serves files from memory through stream callbacks, fills in
 * the request records and collects the decoded rows. The callbacks are static functions that find
 * their object again through a 32-bit user data value. PluginFile keeps one description and one
 * read cache across calls, so a page is described first and then loaded into an image shaped from
 * that description. The handles the host opens for fltInfo and those the callbacks open come from
 * one table.
 */
#include "bench/bench_host.h"

#include <cstring>

#include "frame/kernel_library.h"

namespace {

// User data is 32 bits wide, so this gives back the right object only when its address fits in 32
// bits. The same holds for the HostImage that load passes to CopyRow.
BenchFiles* Self(uint32_t userData) { return reinterpret_cast<BenchFiles*>(static_cast<uintptr_t>(userData)); }

int32_t FLT_CALL CopyRow(FileInfo*, BitmapDescriptor* bitmap, uint8_t* row, int32_t, int32_t rowNumber, int32_t,
                         uint32_t userData) {
    HostImage* image = reinterpret_cast<HostImage*>(static_cast<uintptr_t>(userData));
    // The row number alone decides where a row lands, so rows may arrive in any order. A row
    // outside the bitmap is refused with 0 before anything is copied.
    if (rowNumber < 0 || rowNumber >= bitmap->height) return 0;
    std::memcpy(image->pixels.data() + static_cast<size_t>(rowNumber) * bitmap->bytesPerLine, row,
                bitmap->bytesPerLine);
    return 1;
}

}  // namespace

BenchFiles::BenchFiles() {
    // The settings hold this object's own address for all five callbacks. A copy would carry
    // callbacks that still reach the first object, which is why copying is deleted.
    uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    settings_.ioOpen = Open;
    settings_.ioRead = Read;
    settings_.ioWrite = Write;
    settings_.ioSeek = Seek;
    settings_.ioClose = Close;
    settings_.openUserData = self;
    settings_.readUserData = self;
    settings_.writeUserData = self;
    settings_.seekUserData = self;
    settings_.closeUserData = self;
    SetCopiedSettingDefaults(&settings_);
}

BenchFiles::Handle* BenchFiles::find(int32_t handle) {
    // Handles start at 1, so handle 3 is entry 2. A closed entry stays in the vector with a null
    // file and is treated like a handle that was never given out.
    if (handle < 1 || handle > static_cast<int32_t>(handles_.size())) return nullptr;
    Handle* entry = &handles_[handle - 1];
    return entry->file != nullptr ? entry : nullptr;
}

int32_t BenchFiles::openForHost(const std::string& name) {
    auto found = files_.find(name);
    if (found == files_.end()) return STREAM_OPEN_FAILED;
    // The first closed slot is reused before the vector grows, so repeated opening and closing
    // does not lengthen it. The stored file pointer survives later additions to files_, since a
    // std::map does not move its elements.
    for (size_t i = 0; i < handles_.size(); ++i) {
        if (handles_[i].file == nullptr) {
            handles_[i] = Handle{&found->second, 0};
            return static_cast<int32_t>(i + 1);
        }
    }
    handles_.push_back(Handle{&found->second, 0});
    return static_cast<int32_t>(handles_.size());
}

void BenchFiles::closeForHost(int32_t handle) {
    if (Handle* entry = find(handle)) *entry = Handle{};
}

int32_t FLT_CALL BenchFiles::Open(const char* name, int32_t mode, int32_t, uint32_t userData) {
    BenchFiles* self = Self(userData);
    if (name == nullptr) return STREAM_OPEN_FAILED;
    // Creation only adds a missing file; one that exists keeps its contents, and the new handle
    // starts at position 0.
    if ((mode & STREAM_MODE_CREATE) && self->files_.count(name) == 0) self->files_[name] = Bytes();
    return self->openForHost(name);
}

int32_t FLT_CALL BenchFiles::Read(int32_t handle, void* buffer, int32_t count, uint32_t userData) {
    Handle* entry = Self(userData)->find(handle);
    if (entry == nullptr || count < 0) return -1;
    int32_t size = static_cast<int32_t>(entry->file->size());
    // A position at or past the end leaves nothing available, so the read returns 0. In a file of
    // 100 bytes, asking for 20 at position 90 moves 10.
    int32_t available = entry->position < size ? size - entry->position : 0;
    int32_t moved = count < available ? count : available;
    if (moved > 0) std::memcpy(buffer, entry->file->data() + entry->position, moved);
    entry->position += moved;
    Self(userData)->bytesRead += moved;
    return moved;
}

// A zero-length write cuts the file at the current position, as the kernel's
// file streams do.
int32_t FLT_CALL BenchFiles::Write(int32_t handle, const void* buffer, int32_t count, uint32_t userData) {
    Handle* entry = Self(userData)->find(handle);
    if (entry == nullptr || count < 0) return -1;
    Bytes& file = *entry->file;
    if (count == 0) {
        file.resize(entry->position);
        return 0;
    }
    // Writing past the end fills the gap with zeros: with 100 bytes, position 120 and count 10,
    // the file grows to 130 and bytes 100 to 119 are zero. Writing inside the file leaves its size
    // alone.
    size_t end = static_cast<size_t>(entry->position) + count;
    if (end > file.size()) file.resize(end);
    std::memcpy(file.data() + entry->position, buffer, count);
    entry->position += count;
    return count;
}

int32_t FLT_CALL BenchFiles::Seek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData) {
    Handle* entry = Self(userData)->find(handle);
    if (entry == nullptr) return -1;
    // An unknown origin becomes -1 and fails the check below. The sum is taken in 64 bits so that
    // it cannot wrap before being compared with INT32_MAX; a refused seek leaves the position as
    // it was. Seeking past the end is allowed.
    int64_t base = origin == STREAM_ORIGIN_START ? 0
                   : origin == STREAM_ORIGIN_CURRENT ? entry->position
                   : origin == STREAM_ORIGIN_END ? static_cast<int64_t>(entry->file->size())
                                                 : -1;
    if (base < 0 || base + offset < 0 || base + offset > INT32_MAX) return -1;
    entry->position = static_cast<int32_t>(base + offset);
    return entry->position;
}

int32_t FLT_CALL BenchFiles::Close(int32_t handle, uint32_t userData) {
    Self(userData)->closeForHost(handle);
    return 0;
}

void HostImage::shape(int32_t width, int32_t height, int32_t bitsPerPixel) {
    descriptor.width = width;
    descriptor.height = height;
    descriptor.bitsPerPixel = bitsPerPixel;
    descriptor.bytesPerLine = BytesPerLine(width, 1, width, bitsPerPixel);
    size_t bytes = static_cast<size_t>(descriptor.bytesPerLine) * height;
    // The buffer only grows, so one image serves pages of different sizes without a new allocation
    // for each. It is not cleared: bytes of an earlier page remain until rows overwrite them.
    if (pixels.size() < bytes) pixels.resize(bytes);
}

PluginFile::PluginFile(HostStreams& files, std::string name) : files_(files), name_(std::move(name)) {
    cache_.lastInfo = &info_;
}

PluginFile::~PluginFile() {
    if (cache_.streamState != nullptr) KernFreeCache(cache_.streamState);
}

int32_t PluginFile::describe(int32_t page) {
    InfoRequest request{};
    request.fileInfo = &info_;
    request.readCache = &cache_;
    request.fileOptions = &options_;
    request.threadSettings = files_.settings();
    // The page number goes into both the options and the cache, and the two have to agree. The
    // handle is needed only during fltInfo and is closed whatever the result.
    options_.pageNumber = page;
    cache_.requestedPage = page;
    request.stream = files_.openForHost(name_);
    int32_t result = fltInfo(&request);
    files_.closeForHost(request.stream);
    return result;
}

int32_t PluginFile::load(HostImage& image, bool loadDirect) {
    // The size comes from the last description, so describe must have succeeded for this page
    // first. Unlike fltInfo, fltLoad is given the file's name and the callbacks instead of an open
    // handle.
    image.shape(info_.width, info_.height, info_.bitsPerPixel);
    LoadRequest request{};
    request.fileName = name_.c_str();
    request.bitmap = &image.descriptor;
    request.rowCallback = CopyRow;
    request.callbackUserData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&image));
    request.loadDirect = loadDirect ? 1 : 0;
    request.fileInfo = &info_;
    request.readCache = &cache_;
    request.threadSettings = files_.settings();
    request.fileOptions = &options_;
    return fltLoad(&request);
}

int32_t PluginPageCount(HostStreams& files, const std::string& name) {
    FileOptions options{};
    FileInfo info{};
    ReadCache cache{};
    cache.cacheFlags = CACHE_COUNT_PAGES;
    cache.lastInfo = &info;
    InfoRequest request{};
    request.fileInfo = &info;
    request.readCache = &cache;
    request.fileOptions = &options;
    request.threadSettings = files.settings();
    options.pageNumber = 1;
    cache.requestedPage = 1;
    request.stream = files.openForHost(name);
    int32_t result = fltInfo(&request);
    files.closeForHost(request.stream);
    // This cache is local and has no PluginFile to free its parse state, so it is freed here on
    // success and on failure alike.
    if (cache.streamState != nullptr) KernFreeCache(cache.streamState);
    return result == FLT_OK ? info.totalPages : result;
}

int32_t PluginDecodeFile(HostStreams& files, const std::string& name, int32_t pages, HostImage& image,
                         bool loadDirect) {
    // One PluginFile for all pages lets the read cache carry over from page to page. The first
    // failure ends the walk and is returned.
    PluginFile file(files, name);
    for (int32_t page = 1; page <= pages; ++page) {
        int32_t result = file.describe(page);
        if (result != FLT_OK) return result;
        result = file.load(image, loadDirect);
        if (result != FLT_OK) return result;
    }
    return FLT_OK;
}
