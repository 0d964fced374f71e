/*
 * Saves one page by lending the plug-in a bitmap of palette indices and three callbacks.
 * SaveGifPage fills the source bitmap first, turns placement, attributes and file head into option
 * flags, then calls the plug-in's save entry. Prepare packs the source into a second bitmap at the
 * requested bit depth and adds the attributes and palette, FetchRow hands over packed rows by
 * number, and Release frees the packed bitmap. Prepare finds its job through callbackParam1, while
 * the other two work from the prepared bitmap alone.
 */
#include "host/gifpage/page_saver.h"

#include <algorithm>
#include <cstring>

#include "host/gifpage/kernel_entries.h"

namespace {

// Packs one row of one index a byte into bits-per-pixel pixels, most
// significant bits first, as GIF bitmaps of fewer than 8 bits lay them out.
void PackRow(const uint8_t* indices, int32_t width, int32_t bits, uint8_t* packed) {
    // Bits are only ever set here, so packed must come in zeroed. At 2 bits the indices 1, 2, 3, 0
    // become 01 10 11 00, the byte 0x6C; index bits above the depth are dropped.
    uint32_t bit = 0;
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t b = bits - 1; b >= 0; --b) {
            uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
            if ((indices[x] >> b) & 1) packed[bit / 8] |= mask;
            ++bit;
        }
    }
}

// The bitmaps and records one save lends the plug-in. Both bitmaps are the
// kernel's: the source holds one index a byte, the prepared one the rows
// packed at the page's bit depth.
class SaveJob {
public:
    // Both arguments are kept as references and must outlive the job, since PrepareAt reads them
    // only when the plug-in calls back.
    SaveJob(const PagePixels& pixels, const PageAttributes& attributes)
        : pixels_(pixels), attributes_(attributes) {}
    ~SaveJob() {
        Kernel().bitmapFreeStorage(&prepared_);
        Kernel().bitmapFreeStorage(&source_);
    }
    SaveJob(const SaveJob&) = delete;
    SaveJob& operator=(const SaveJob&) = delete;

    bool FillSource();
    BitmapDescriptor* source() { return &source_; }
    uint32_t userData() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

    static int32_t FLT_CALL Prepare(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, int32_t bitsPerPixel,
                                    uint32_t* saveFlags, int32_t, int32_t, uint32_t callbackParam1, uint32_t,
                                    PaletteInfo** paletteInfo);
    static int32_t FLT_CALL Release(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, uint32_t* saveFlags,
                                    void* noRowBuffer, PaletteInfo** paletteInfo);
    static int32_t FLT_CALL FetchRow(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                     int32_t rowIndex, int32_t rowCount, uint32_t saveFlags,
                                     uint32_t callbackParam1, uint32_t callbackParam2, PaletteInfo* paletteInfo);

private:
    int32_t PrepareAt(int32_t bitsPerPixel);

    const PagePixels& pixels_;
    const PageAttributes& attributes_;
    BitmapDescriptor source_{};
    BitmapDescriptor prepared_{};
    PaletteInfo paletteInfo_{};
};

// Copies the indices, which must number width x height, into kernel storage; false means that
// storage could not be had and no row was copied. The cast keeps the row offset out of 32-bit
// signed arithmetic.
bool SaveJob::FillSource() {
    source_.width = pixels_.width;
    source_.height = pixels_.height;
    source_.bitsPerPixel = 8;
    source_.bytesPerLine = Kernel().bytesPerLine(pixels_.width, 1, pixels_.width, 8);
    source_.rowOrder = ROW_ORDER_TOP_FIRST;
    if (Kernel().bitmapAllocStorage(&source_, 1) != 1) return false;
    Kernel().bitmapAccess(&source_);
    for (int32_t y = 0; y < pixels_.height; ++y) {
        Kernel().bitmapPutRow(&source_, pixels_.indices.data() + static_cast<size_t>(y) * pixels_.width, y,
                              pixels_.width);
    }
    Kernel().bitmapRelease(&source_);
    return true;
}

// Returns 1, or an error code before any row is packed. The line length is worked out anew because
// the depth changes it: 100 pixels fill 100 bytes at 8 bits but 50 at 4, before any padding.
int32_t SaveJob::PrepareAt(int32_t bitsPerPixel) {
    if (bitsPerPixel < 1 || bitsPerPixel > 8) return FLT_ERR_BPP;
    prepared_.width = source_.width;
    prepared_.height = source_.height;
    prepared_.bitsPerPixel = bitsPerPixel;
    prepared_.bytesPerLine = Kernel().bytesPerLine(source_.width, 1, source_.width, bitsPerPixel);
    prepared_.rowOrder = ROW_ORDER_TOP_FIRST;
    if (Kernel().bitmapAllocStorage(&prepared_, 1) != 1) return FLT_ERR_NOMEM;

    std::vector<uint8_t> row(static_cast<size_t>(source_.bytesPerLine));
    std::vector<uint8_t> packed(static_cast<size_t>(prepared_.bytesPerLine));
    Kernel().bitmapAccess(&source_);
    Kernel().bitmapAccess(&prepared_);
    for (int32_t y = 0; y < source_.height; ++y) {
        Kernel().bitmapGetRow(&source_, row.data(), y, source_.bytesPerLine);
        // The buffer serves every row, and PackRow would otherwise leave bits of the row above in
        // place.
        std::fill(packed.begin(), packed.end(), 0);
        PackRow(row.data(), source_.width, bitsPerPixel, packed.data());
        Kernel().bitmapPutRow(&prepared_, packed.data(), y, prepared_.bytesPerLine);
    }
    Kernel().bitmapRelease(&prepared_);
    Kernel().bitmapRelease(&source_);

    prepared_.left = attributes_.left;
    prepared_.top = attributes_.top;
    prepared_.delay = attributes_.delay;
    prepared_.disposal = attributes_.disposal;
    // Tests for presence, not value, so index 0 can be the transparent one.
    if (attributes_.transparentIndex) {
        prepared_.bitmapFlags |= BITMAP_TRANSPARENT;
        prepared_.transparentColor = COLOR_INDEX_FORM | *attributes_.transparentIndex;
    }
    if (attributes_.userInput) prepared_.bitmapFlags |= BITMAP_USER_INPUT;

    // The page palette padded with black to the full table, so that a page
    // whose colours equal the global table needs no local one.
    size_t count = pixels_.palette.size() < 256 ? pixels_.palette.size() : 256;
    std::memcpy(paletteInfo_.palette, pixels_.palette.data(), count * sizeof(PaletteEntry));
    // Counts the whole table, not the entries given: five colours at 3 bits count as 8.
    paletteInfo_.colorCount = 1 << bitsPerPixel;
    return 1;
}

int32_t FLT_CALL SaveJob::Prepare(BitmapDescriptor*, BitmapDescriptor** prepared, int32_t bitsPerPixel, uint32_t*,
                                  int32_t, int32_t, uint32_t callbackParam1, uint32_t, PaletteInfo** paletteInfo) {
    SaveJob* job = reinterpret_cast<SaveJob*>(static_cast<uintptr_t>(callbackParam1));
    int32_t result = job->PrepareAt(bitsPerPixel);
    // A failure leaves both of the caller's output pointers untouched.
    if (result < 1) return result;
    *prepared = &job->prepared_;
    *paletteInfo = &job->paletteInfo_;
    return result;
}

int32_t FLT_CALL SaveJob::Release(BitmapDescriptor*, BitmapDescriptor** prepared, uint32_t*, void*, PaletteInfo**) {
    if (prepared != nullptr && *prepared != nullptr) Kernel().bitmapFreeStorage(*prepared);
    return 1;
}

// Serves one row a call whatever the row count asked for, and copies a full packed line, so
// rowBuffer must hold bytesPerLine bytes.
int32_t FLT_CALL SaveJob::FetchRow(BitmapDescriptor*, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                   int32_t rowIndex, int32_t, uint32_t, uint32_t, uint32_t, PaletteInfo*) {
    if (rowIndex < 0 || rowIndex >= prepared->height) return FLT_ERR_PARAM;
    Kernel().bitmapAccess(prepared);
    int32_t result = Kernel().bitmapGetRow(prepared, rowBuffer, rowIndex, prepared->bytesPerLine);
    Kernel().bitmapRelease(prepared);
    return result == 1 ? 1 : FLT_ERR_READ;
}

}  // namespace

// Doubles the table until it holds the colours: 5 colours need 3 bits, as 4 entries are too few.
// Counts of 0 and 1 still give 1 bit, and counts above 256 stop at 8.
int32_t BitsForColorCount(size_t colors) {
    int32_t bits = 1;
    while (bits < 8 && (size_t{1} << bits) < colors) ++bits;
    return bits;
}

int32_t SaveGifPage(const PluginEntries& plugin, ThreadSettings* settings, const SaveTarget& target,
                    const PagePixels& pixels, const PageAttributes& attributes, const FileHead& head) {
    SaveJob job(pixels, attributes);
    if (!job.FillSource()) return FLT_ERR_NOMEM;

    SaveOptions options{};
    options.pageNumber = target.pageNumber;
    // A new file and an append set no page option; the append is signalled by SAVE_APPEND in
    // saveFlags below.
    switch (target.placement) {
        case PagePlacement::INSERT:
            options.optionFlags |= OPT_INSERT_PAGE;
            break;
        case PagePlacement::REPLACE:
            options.optionFlags |= OPT_REPLACE_PAGE;
            break;
        default:
            break;
    }
    if (attributes.interlace) options.optionFlags |= OPT_INTERLACE;
    if (head.loopCount) {
        options.optionFlags |= OPT_LOOP;
        options.loopCount = *head.loopCount;
    }
    options.screenWidth = head.screenWidth;
    options.screenHeight = head.screenHeight;
    if (head.globalPalette) {
        options.optionFlags |= OPT_GLOBAL_PALETTE;
        // Entries past 256 are dropped, and a shorter palette leaves the rest of the zeroed table
        // black, matching the padding in PrepareAt.
        size_t count = head.globalPalette->size() < 256 ? head.globalPalette->size() : 256;
        std::memcpy(options.palette, head.globalPalette->data(), count * sizeof(PaletteEntry));
    }
    if (head.backgroundIndex) {
        options.optionFlags |= OPT_BACKGROUND;
        options.backgroundColor = COLOR_INDEX_FORM | *head.backgroundIndex;
    }

    CommentTable comments{};
    if (attributes.comment) {
        comments.text = attributes.comment->data();
        comments.length = static_cast<uint32_t>(attributes.comment->size());
    }

    // The request only borrows: file name, comment, options and job are pointers to objects that
    // must live until save returns.
    SaveRequest request{};
    request.fileName = target.fileName.c_str();
    request.bitmap = job.source();
    request.bitsPerPixel = target.bitsPerPixel;
    request.saveFlags = target.placement == PagePlacement::APPEND ? uint32_t{SAVE_APPEND} : 0u;
    request.callbackParam1 = job.userData();
    request.prepareBitmap = SaveJob::Prepare;
    request.releaseBitmap = SaveJob::Release;
    request.fetchRow = SaveJob::FetchRow;
    request.commentTable = &comments;
    request.threadSettings = settings;
    request.options = &options;
    return plugin.save(&request);
}
