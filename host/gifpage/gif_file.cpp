/*
 * Runs the plug-in's info, load and comment entries on one file and turns their failures into
 * exceptions or results. Describing and loading share info_, cache_ and options_: RunInfo fills
 * them for a page, and RunLoad goes on from there, describing the page first if another one was
 * described last. KeepRow receives the rows during a load and copies them into the caller's
 * PageImage. Survey walks a whole file this way, and DamageWords and ReportDamage put its findings
 * into words.
 */
#include "host/gifpage/gif_file.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/gifpage/file_streams.h"
#include "host/gifpage/file_trouble.h"
#include "host/gifpage/host_failures.h"
#include "host/gifpage/kernel_entries.h"
#include "host/gifpage/native_files.h"
#include "host/gifpage/result_names.h"

namespace {

// The row callback's answer that ends a load once the control data is in:
// any result but 1 stops it and comes back from fltLoad.
const int32_t STOP_AFTER_CONTROL = 0x4C4F4144;

// The records of one load: the bitmap the plug-in fills and the page the row
// callback copies each row into.
struct PageLoad {
    BitmapDescriptor bitmap{};
    // Borrowed from the caller of RunLoad; it need only live until the plug-in's load returns.
    PageImage* page = nullptr;
    bool controlOnly = false;
};

}  // namespace

GifFile::GifFile(const PluginEntries& plugin, ThreadSettings* settings, std::string name, bool holdStream)
    : plugin_(plugin), settings_(settings), name_(std::move(name)), holdStream_(holdStream) {
    // The cache points into this object, so a GifFile has to stay where it was built.
    cache_.lastInfo = &info_;
    // Has to come before the first open, because it puts its own address into the user-data words
    // that RunInfo passes to FileOpen.
    if (holdStream_) inMemory_ = std::make_unique<FileInMemory>(settings_, name_);
}

// This body runs before the members are destroyed, so inMemory_ is still there to close a handle
// that it gave out.
GifFile::~GifFile() {
    if (cache_.streamState != nullptr) Kernel().freeCache(cache_.streamState);
    if (heldStream_ != STREAM_OPEN_FAILED) settings_->ioClose(heldStream_, settings_->closeUserData);
}

// With holdStream_ the first call opens the stream and later ones reuse it until the destructor;
// otherwise each call opens and closes its own, also when the plug-in fails. info_ is overwritten
// every time.
int32_t GifFile::RunInfo(int32_t page, bool countPages) {
    int32_t stream = heldStream_;
    if (stream == STREAM_OPEN_FAILED) {
        stream = FileOpen(name_.c_str(), STREAM_MODE_READ, STREAM_PERMIT_READ, settings_->openUserData);
    }
    if (stream == STREAM_OPEN_FAILED) {
        std::string trouble = FileTrouble(name_);
        throw HostFailure{trouble.empty() ? "cannot open " + name_ + " for reading" : trouble};
    }
    if (holdStream_) heldStream_ = stream;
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
    if (!holdStream_) settings_->ioClose(stream, settings_->closeUserData);
    return result;
}

// False has two meanings, told apart by *result: a failure code when the page could not be read,
// FLT_OK when the plug-in answered with another page because this one does not exist.
bool GifFile::TryDescribe(int32_t page, int32_t* result) {
    *result = RunInfo(page, false);
    return *result == FLT_OK && info_.pageNumber == page;
}

// The reference is to info_, so the next describe, count or load of another page changes what it
// shows; copy what must last.
const FileInfo& GifFile::Describe(int32_t page, bool countPages) {
    int32_t result = RunInfo(page, countPages);
    if (result != FLT_OK) throw PluginFailure{"fltInfo", result, ReadFailureWords(name_, page, result)};
    if (countPages) pageCount_ = info_.totalPages;
    return info_;
}

// Zero stands for not counted yet. The first call describes page 1 and so moves info_ away from
// the page described before.
int32_t GifFile::CountPages() {
    if (pageCount_ == 0) Describe(1, true);
    return pageCount_;
}

int32_t GifFile::CountImagePages() {
    int32_t images = 0;
    // CountPages runs before Describe in each round and walks the file only the first time, so it
    // does not disturb the page being tested.
    for (int32_t page = 1; page <= CountPages(); ++page) {
        if (!IsTextPage(Describe(page))) ++images;
    }
    return images;
}

void GifFile::RequirePage(int32_t page) {
    int32_t count = CountPages();
    if (page < 1 || page > count) {
        throw HostFailure{"there is no page " + std::to_string(page) + " in " + name_ + ", which has " +
                          CountOf(count, "page", "pages")};
    }
}

// A page of plain text has no compressed image data, and the compression name is what shows it.
bool GifFile::IsTextPage(const FileInfo& info) { return std::strcmp(info.compression, "None") == 0; }

// Describing can throw from here even when the caller of Load asked for a result; only the load's
// own failure comes back as a value.
int32_t GifFile::RunLoad(int32_t page, PageImage* image, bool controlOnly) {
    // A page just described is not described again: the cached state
    // stands at it.
    bool described = cache_.streamState != nullptr && info_.pageNumber == page;
    const FileInfo& info = described ? info_ : Describe(page);
    image->width = info.width;
    image->height = info.height;
    image->textPage = IsTextPage(info);
    image->interlaced = (info.infoFlags & INFO_INTERLACED) != 0;
    // Checked before the indices are allocated, so that a damaged size cannot ask for huge memory.
    if (int64_t{image->width} * image->height > LARGEST_PICTURE_PIXELS) {
        throw HostFailure{"page " + std::to_string(page) + " of " + name_ + " is too large to load (" +
                          std::to_string(image->width) + " x " + std::to_string(image->height) + ")"};
    }
    // Rows that never come keep index 0, and rowsDelivered tells them from real ones. A
    // control-only load leaves indices empty.
    if (!controlOnly) {
        image->indices.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height), 0);
    }
    image->rowsDelivered.assign(static_cast<size_t>(image->height), false);

    PageLoad load;
    load.page = image;
    load.controlOnly = controlOnly;
    load.bitmap.width = image->width;
    load.bitmap.height = image->height;
    load.bitmap.bitsPerPixel = 8;
    load.bitmap.bytesPerLine = Kernel().bytesPerLine(image->width, 1, image->width, 8);
    LoadRequest request{};
    request.fileName = name_.c_str();
    request.bitmap = &load.bitmap;
    request.rowCallback = KeepRow;
    request.callbackUserData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&load));
    // Interlaced rows come as they are stored, each with its row number: a
    // page cut short keeps the rows that came before the cut.
    request.loadDirect = 1;
    request.fileInfo = &info_;
    request.readCache = &cache_;
    request.threadSettings = settings_;
    request.fileOptions = &options_;
    int32_t result = plugin_.load(&request);
    // KeepRow has already copied the rows, so the bitmap's storage can go at once; the palette and
    // fields are still read from the descriptor itself below.
    Kernel().bitmapFreeStorage(&load.bitmap);
    // The made-up stop code counts as success only when it was asked for; a real failure before
    // the first row still comes through.
    if (controlOnly && result == STOP_AFTER_CONTROL) result = FLT_OK;

    const BitmapDescriptor& bitmap = load.bitmap;
    // Copied after a failed load too: a page cut short needs its palette and transparent index to
    // be written with the rows it has.
    std::memcpy(image->palette, bitmap.hostPalette, sizeof image->palette);
    image->colorCount = bitmap.colorCount;
    image->left = bitmap.left;
    image->top = bitmap.top;
    image->delay = bitmap.delay;
    image->disposal = bitmap.disposal;
    image->transparent = (bitmap.bitmapFlags & BITMAP_TRANSPARENT) != 0;
    image->transparentIndex = static_cast<uint8_t>(bitmap.transparentColor & 0xFF);
    image->userInput = (bitmap.bitmapFlags & BITMAP_USER_INPUT) != 0;
    return result;
}

PageImage GifFile::Load(int32_t page, int32_t* result) { return LoadPage(page, result, false); }

PageImage GifFile::LoadControl(int32_t page, int32_t* result) { return LoadPage(page, result, true); }

// A null result asks for an exception on a failed load. With a pointer the failure is stored there
// and the partly filled image is returned.
PageImage GifFile::LoadPage(int32_t page, int32_t* result, bool controlOnly) {
    PageImage image;
    int32_t loaded = RunLoad(page, &image, controlOnly);
    if (loaded != FLT_OK && result == nullptr) {
        throw PluginFailure{"fltLoad", loaded, ReadFailureWords(name_, page, loaded)};
    }
    if (result != nullptr) *result = loaded;
    return image;
}

int32_t FLT_CALL GifFile::KeepRow(FileInfo*, BitmapDescriptor*, uint8_t* row, int32_t, int32_t rowNumber, int32_t,
                                  uint32_t userData) {
    PageLoad* load = reinterpret_cast<PageLoad*>(static_cast<uintptr_t>(userData));
    // Must come before the copy, because a control-only load has no room in indices.
    if (load->controlOnly) return STOP_AFTER_CONTROL;
    PageImage& page = *load->page;
    // A row outside the page is the plug-in's fault, not the file's; refuse
    // it rather than write past the page.
    if (rowNumber < 0 || rowNumber >= page.height) return FLT_ERR_PARAM;
    // Rows are placed by number, not by arrival: on a page 100 wide, row 3 goes to offset 300.
    std::memcpy(page.indices.data() + static_cast<size_t>(rowNumber) * page.width, row,
                static_cast<size_t>(page.width));
    page.rowsDelivered[static_cast<size_t>(rowNumber)] = true;
    return FLT_OK;
}

PageSurvey GifFile::Survey() {
    PageSurvey survey;
    int32_t result = FLT_OK;
    while (TryDescribe(survey.pages + 1, &result)) ++survey.pages;
    survey.failure = result;
    survey.wholePages = survey.pages;
    // Describing a page does not prove its image data whole, so after a failure the last page
    // described is loaded as well. If pages 1 to 4 are described, 5 fails and 4 does not load,
    // wholePages is 3 and the load's failure replaces the describe's.
    if (survey.damaged() && survey.pages > 0) {
        int32_t loaded = FLT_OK;
        Load(survey.pages, &loaded);
        if (loaded != FLT_OK) {
            survey.wholePages = survey.pages - 1;
            survey.failure = loaded;
            survey.entryPoint = "fltLoad";
        }
    }
    return survey;
}

std::string DamageWords(const std::string& name, const PageSurvey& survey) {
    std::string trouble = FileTrouble(name);
    if (!trouble.empty()) return trouble;
    // Only a read failure means that the bytes ran out; any other code is called damage.
    const char* how = survey.failure == FLT_ERR_READ ? " is cut short" : " is damaged";
    if (survey.wholePages == 0) return name + how + " in its first page";
    // Three whole pages of four found give "after page 3 of at least 4"; four of four give "after
    // page 4, its last whole page".
    if (survey.wholePages < survey.pages) {
        return name + how + " after page " + std::to_string(survey.wholePages) + " of at least " +
               std::to_string(survey.pages);
    }
    return name + how + " after page " + std::to_string(survey.wholePages) + ", its last whole page";
}

int ReportDamage(const std::string& name, const PageSurvey& survey) {
    // Flushed first so that the lines on pages already written come before the error when both
    // streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "gifpage: %s (%s)\n", DamageWords(name, survey).c_str(),
                 DescribeFailure(survey.entryPoint, survey.failure).c_str());
    return 1;
}

// Asks twice, first for the length and then for the text, and trims the string if the second
// answer is shorter. It works by file name, so it uses neither the held stream nor the read cache.
std::string GifFile::Comment(int32_t page) {
    options_.pageNumber = page;
    CommentRequest request{};
    request.fileName = name_.c_str();
    request.commentKind = COMMENT_KIND_TEXT;
    request.threadSettings = settings_;
    request.fileOptions = &options_;
    int32_t length = plugin_.comment(&request);  // a null buffer asks for the length
    if (length < 0) throw PluginFailure{"fltComment", length, ReadFailureWords(name_, page, length)};
    if (length == 0) return "";
    std::string text(static_cast<size_t>(length), '\0');
    request.buffer = text.data();
    request.bufferSize = static_cast<uint32_t>(text.size());
    int32_t again = plugin_.comment(&request);
    if (again < 0) throw PluginFailure{"fltComment", again, ReadFailureWords(name_, page, again)};
    if (again < length) text.resize(static_cast<size_t>(again));
    return text;
}

int32_t FileTableBits(const std::string& name) {
    int fd = OpenNative(name, O_RDONLY, 0);
    if (fd < 0) throw HostFailure{"cannot open " + name + " (" + LastFailure() + ")"};
    uint8_t head[13];
    auto got = read(fd, head, sizeof head);
    // Closed before the checks, so the throw below leaves no descriptor open.
    close(fd);
    if (got != static_cast<int>(sizeof head) || std::memcmp(head, "GIF", 3) != 0) {
        throw HostFailure{name + " is not a GIF file"};
    }
    // The low three bits hold the size less one, so the answer runs from 1 to 8: 0xF7 gives 7 + 1
    // = 8, a table of 256 colours.
    return (head[10] & 7) + 1;
}
