/*
 * Turns questions about one GIF into plug-in calls by filling request records around shared
 * members. Describe opens the file, has fltInfo fill info_ and cache_, and closes the stream; Load
 * starts with a Describe of its page, hands both records on to fltLoad and collects the decoded
 * rows through KeepRow. Comment goes by file name and passes neither record. The two free
 * functions at the end look at a file without the plug-in.
 */
#include "host/gifpage/gif_file.h"

#include <cstring>

#include "frame/kernel_library.h"
#include "host/gifpage/file_streams.h"
#include "host/gifpage/host_failures.h"

namespace {

// Pages larger than this are refused before any pixel buffer is made: a
// hostile file may claim 65535 x 65535.
const int64_t LARGEST_PAGE_PIXELS = int64_t{1} << 26;

std::string PageOf(int32_t page, const std::string& name) {
    return "page " + std::to_string(page) + " of " + name;
}

// The records of one load: the bitmap the plug-in fills and the page the row
// callback copies each row into.
struct PageLoad {
    BitmapDescriptor bitmap{};
    PageImage* page = nullptr;
};

}  // namespace

GifFile::GifFile(const PluginEntries& plugin, ThreadSettings* settings, std::string name)
    : plugin_(plugin), settings_(settings), name_(std::move(name)) {
    // The cache points into this very object, so a memberwise copy would go on using the
    // original's info_; the class is not copyable.
    cache_.lastInfo = &info_;
}

GifFile::~GifFile() {
    if (cache_.streamState != nullptr) KernFreeCache(cache_.streamState);
}

// The returned reference is to info_, which the next Describe overwrites; a caller that needs the
// values longer must copy them.
const FileInfo& GifFile::Describe(int32_t page, bool countPages) {
    int32_t stream = FileOpen(name_.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    if (stream == STREAM_OPEN_FAILED) throw HostFailure{"cannot open " + name_ + " for reading"};
    options_.pageNumber = page;
    cache_.requestedPage = page;
    cache_.cacheFlags = countPages ? uint32_t{CACHE_COUNT_PAGES} : 0u;
    InfoRequest request{};
    request.stream = stream;
    request.fileInfo = &info_;
    request.readCache = &cache_;
    request.threadSettings = settings_;
    request.fileOptions = &options_;
    int32_t result = plugin_.info(&request);
    DefaultClose(stream, 0);
    if (result != FLT_OK) throw PluginFailure{"fltInfo", result, PageOf(page, name_)};
    if (countPages) pageCount_ = info_.totalPages;
    return info_;
}

int32_t GifFile::CountPages() {
    // Zero means not counted yet. A count once known is reused here, and only a Describe with
    // countPages refreshes it.
    if (pageCount_ == 0) Describe(1, true);
    return pageCount_;
}

void GifFile::RequirePage(int32_t page) {
    int32_t count = CountPages();
    if (page < 1 || page > count) {
        throw HostFailure{"there is no page " + std::to_string(page) + " in " + name_ + ", which has " +
                          std::to_string(count) + (count == 1 ? " page" : " pages")};
    }
}

bool GifFile::IsTextPage(const FileInfo& info) { return std::strcmp(info.compression, "None") == 0; }

PageImage GifFile::Load(int32_t page) {
    const FileInfo& info = Describe(page);
    PageImage image;
    image.width = info.width;
    image.height = info.height;
    image.textPage = IsTextPage(info);
    image.interlaced = (info.infoFlags & INFO_INTERLACED) != 0;
    // The product is taken in 64 bits because 65535 x 65535 is 4,294,836,225, beyond int32_t. The
    // limit is 67,108,864 pixels, so 8192 x 8192 still passes.
    if (int64_t{image.width} * image.height > LARGEST_PAGE_PIXELS) {
        throw HostFailure{PageOf(page, name_) + " is too large to load (" + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + ")"};
    }
    image.indices.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);

    PageLoad load;
    load.page = &image;
    load.bitmap.width = image.width;
    load.bitmap.height = image.height;
    load.bitmap.bitsPerPixel = 8;
    load.bitmap.bytesPerLine = BytesPerLine(image.width, 1, image.width, 8);
    LoadRequest request{};
    request.fileName = name_.c_str();
    request.bitmap = &load.bitmap;
    request.rowCallback = KeepRow;
    request.callbackUserData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&load));
    request.loadDirect = 0;  // interlaced pages arrive top to bottom
    request.fileInfo = &info_;
    request.readCache = &cache_;
    request.threadSettings = settings_;
    request.fileOptions = &options_;
    int32_t result = plugin_.load(&request);
    // The storage goes back on success and failure alike, before the throw. The palette and
    // attributes below are read from the descriptor afterwards, so they must outlast this call.
    BitmapFreeStorage(&load.bitmap);
    if (result != FLT_OK) throw PluginFailure{"fltLoad", result, PageOf(page, name_)};

    const BitmapDescriptor& bitmap = load.bitmap;
    std::memcpy(image.palette, bitmap.hostPalette, sizeof image.palette);
    image.colorCount = bitmap.colorCount;
    image.left = bitmap.left;
    image.top = bitmap.top;
    image.delay = bitmap.delay;
    image.disposal = bitmap.disposal;
    image.transparent = (bitmap.bitmapFlags & BITMAP_TRANSPARENT) != 0;
    image.transparentIndex = static_cast<uint8_t>(bitmap.transparentColor & 0xFF);
    image.userInput = (bitmap.bitmapFlags & BITMAP_USER_INPUT) != 0;
    return image;
}

int32_t FLT_CALL GifFile::KeepRow(FileInfo*, BitmapDescriptor*, uint8_t* row, int32_t, int32_t rowNumber,
                                  int32_t, uint32_t userData) {
    // Undoes the cast in Load. The PageLoad lives on Load's stack, so the pointer holds only until
    // Load returns.
    PageLoad* load = reinterpret_cast<PageLoad*>(static_cast<uintptr_t>(userData));
    PageImage& page = *load->page;
    // A row outside the page is the plug-in's fault, not the file's; refuse
    // it rather than write past the page.
    if (rowNumber < 0 || rowNumber >= page.height) return FLT_ERR_PARAM;
    // One byte a pixel with no padding: in a page 100 wide, row 2 starts at offset 200. The row
    // must hold at least width bytes.
    std::memcpy(page.indices.data() + static_cast<size_t>(rowNumber) * page.width, row,
                static_cast<size_t>(page.width));
    return FLT_OK;
}

std::string GifFile::Comment(int32_t page) {
    options_.pageNumber = page;
    CommentRequest request{};
    request.fileName = name_.c_str();
    request.commentKind = COMMENT_KIND_TEXT;
    request.threadSettings = settings_;
    request.fileOptions = &options_;
    int32_t length = plugin_.comment(&request);  // a null buffer asks for the length
    if (length < 0) throw PluginFailure{"fltComment", length, PageOf(page, name_)};
    if (length == 0) return "";
    std::string text(static_cast<size_t>(length), '\0');
    request.buffer = text.data();
    request.bufferSize = static_cast<uint32_t>(text.size());
    // The second call fills the buffer. If it reports fewer bytes than the first, the text is cut
    // to that length.
    int32_t again = plugin_.comment(&request);
    if (again < 0) throw PluginFailure{"fltComment", again, PageOf(page, name_)};
    if (again < length) text.resize(static_cast<size_t>(again));
    return text;
}

int32_t FileTableBits(const std::string& name) {
    int32_t stream = FileOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    if (stream == STREAM_OPEN_FAILED) throw HostFailure{"cannot open " + name + " for reading"};
    // A GIF begins with a 6-byte signature and a 7-byte screen descriptor. A file shorter than
    // these 13 bytes is refused like one with another signature; the version after "GIF" is not
    // looked at.
    uint8_t head[13];
    int32_t got = DefaultRead(stream, head, sizeof head, 0);
    DefaultClose(stream, 0);
    if (got != static_cast<int32_t>(sizeof head) || std::memcmp(head, "GIF", 3) != 0) {
        throw HostFailure{name + " is not a GIF file"};
    }
    // The low three bits of the packed byte hold the depth less one: 0xF7 gives 7 + 1 = 8 bits,
    // 0x80 gives 1.
    return (head[10] & 7) + 1;
}

// Existing means opening for reading here, so a file the user may not read counts as absent.
bool FileExists(const std::string& name) {
    int32_t stream = FileOpen(name.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, 0);
    if (stream == STREAM_OPEN_FAILED) return false;
    DefaultClose(stream, 0);
    return true;
}
