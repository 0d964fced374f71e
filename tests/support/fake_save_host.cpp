/*
 * Sets up a save request, passes it to fltSave and records how the save uses its callbacks. save()
 * packs the pixels into the prepared bitmap, clears the previous record and publishes the object
 * through activeHost, which is how the static callbacks find it. Prepare hands out the prepared
 * bitmap and palette and notes the addresses it was given, Fetch serves rows from that bitmap, and
 * Release checks the addresses and notes what is still held. The query methods then read the
 * recorded calls, which cover the last save alone.
 */
#include "tests/support/fake_save_host.h"

#include <algorithm>

#include "frame/kernel_library.h"
#include "host/pixkern/pixkern_control.h"

namespace {

// The callbacks run on the thread that saves, so each thread has its own.
thread_local SaveHost* activeHost = nullptr;

// A row of indices packed most significant bits first, as the kernel stores
// rows of 1 to 8 bits; other depths keep one byte per pixel.
Bytes PackRow(const uint8_t* indices, int32_t width, int32_t bits, int32_t bytesPerLine) {
    // The buffer holds at least bytesPerLine bytes for BitmapPutRow and at least width bytes for
    // the plain copy below, whichever is larger.
    Bytes row(static_cast<size_t>(std::max(bytesPerLine, width)), 0);
    if (bits < 1 || bits >= 8) {
        std::copy(indices, indices + width, row.begin());
        return row;
    }
    for (int32_t x = 0; x < width; ++x) {
        uint32_t bit = static_cast<uint32_t>(x) * bits;
        // Bits above the depth are dropped so that an index too large for it can't spill into the
        // neighbouring pixel.
        uint32_t value = indices[x] & ((1u << bits) - 1);
        // The value is placed in a 16-bit window that starts at byte bit / 8, because a pixel may
        // straddle two bytes. With 3 bits and x = 2, bit is 6 and shift is 7: value 5 becomes
        // 0x280, which puts 0x02 at the end of byte 0 and 0x80 at the start of byte 1.
        uint32_t shift = 16 - bit % 8 - bits;
        uint32_t pair = value << shift;
        row[bit / 8] |= static_cast<uint8_t>(pair >> 8);
        // The last pixel may end in the final byte of the row, and then there is no second byte to
        // write.
        if (bit / 8 + 1 < row.size()) row[bit / 8 + 1] |= static_cast<uint8_t>(pair);
    }
    return row;
}

}  // namespace

// A depth outside 1 to 8 gives both bitmaps 8 bits, while the request keeps the number as given. A
// test can thus ask for an odd depth and still have storable rows. The request points at members
// of this object, so changing name afterwards can leave request.fileName stale.
SaveHost::SaveHost(MemoryFiles& files_, int32_t width, int32_t height, const Bytes& pixels_, int32_t bitsPerPixel,
                   int32_t colours, const std::string& name_)
    : files(files_),
      name(name_),
      bitmap(width, height, bitsPerPixel >= 1 && bitsPerPixel <= 8 ? bitsPerPixel : 8),
      prepared(width, height, bitsPerPixel >= 1 && bitsPerPixel <= 8 ? bitsPerPixel : 8),
      pixels(pixels_) {
    request.fileName = name.c_str();
    request.bitmap = &bitmap.descriptor;
    request.bitsPerPixel = bitsPerPixel;
    request.callbackParam1 = SAVE_PARAM1;
    request.callbackParam2 = SAVE_PARAM2;
    request.prepareBitmap = Prepare;
    request.releaseBitmap = Release;
    request.fetchRow = Fetch;
    request.commentTable = &comments;
    request.threadSettings = files.settings();
    request.options = &options;
    bitmap.descriptor.rowOrder = ROW_ORDER_TOP_FIRST;
    prepared.descriptor.rowOrder = ROW_ORDER_TOP_FIRST;
    std::vector<Rgb> palette = TestPalette(colours);
    setPaletteColours(palette);
}

SaveHost::~SaveHost() = default;

void SaveHost::setComment(const std::string& text) {
    // The text is copied into the object first because the comment table holds just a pointer,
    // which has to stay valid until the save has run.
    commentText_ = text;
    comments.text = commentText_.c_str();
    comments.length = static_cast<uint32_t>(commentText_.size());
}

void SaveHost::setPaletteColours(const std::vector<Rgb>& colours) {
    // Entries beyond the new colours are zeroed, so a shorter palette leaves nothing of a longer
    // one behind.
    std::fill(std::begin(paletteInfo.palette), std::end(paletteInfo.palette), PaletteEntry{0, 0, 0, 0});
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
        paletteInfo.palette[i] = PaletteEntry{colours[i].blue, colours[i].green, colours[i].red, 0};
    }
    // The full size is stored even when it is above 256, though the loop copies no more than 256
    // colours.
    paletteInfo.colorCount = static_cast<int32_t>(colours.size());
}

// Rebuilds the prepared bitmap from pixels on every save, so changes a test makes to the pixels,
// the geometry or the row order take effect. The old storage is disposed of first. A bitmap with
// no area is left without storage.
void SaveHost::storeRows() {
    BitmapDescriptor& rows = prepared.descriptor;
    PixkernDisposeBitmap(&rows);
    if (rows.width <= 0 || rows.height <= 0 || rows.bytesPerLine <= 0) return;
    if (BitmapAllocStorage(&rows, 1) != 1) return;
    int32_t height = bitmap.descriptor.height;
    for (int32_t r = 0; r < rows.height; ++r) {
        // Storage row r takes page row y. In a bottom-first bitmap of height 3, storage row 0 gets
        // page row 2 and storage row 2 gets page row 0.
        int32_t y = bitmap.descriptor.rowOrder == ROW_ORDER_BOTTOM_FIRST ? height - 1 - r : r;
        size_t start = static_cast<size_t>(y) * rows.width;
        // A page row outside pixels is skipped, so a test may supply fewer pixels than the
        // geometry calls for.
        if (y < 0 || start + rows.width > pixels.size()) continue;
        Bytes packed = PackRow(pixels.data() + start, rows.width, rows.bitsPerPixel, rows.bytesPerLine);
        BitmapPutRow(&rows, packed.data(), r, rows.bytesPerLine);
    }
}

int32_t SaveHost::save() {
    // The thread's settings record and the prepared bitmap's storage must both exist before
    // blocksBefore is read. Otherwise blocks that outlast the save would look like blocks it
    // failed to give back.
    SettleThreadSettings();
    storeRows();
    calls.clear();
    fetches_ = 0;
    // With the addresses reset, a release that comes without a prepare can't match those of an
    // earlier save.
    preparedAddress_ = nullptr;
    flagsAddress_ = nullptr;
    paletteAddress_ = nullptr;
    blocksBefore = PixkernLiveBlocks();
    activeHost = this;
    int32_t result = fltSave(&request);
    // The pointer is set just for the duration of fltSave, so it doesn't outlive the host object.
    activeHost = nullptr;
    return result;
}

int32_t SaveHost::releases() const {
    return static_cast<int32_t>(std::count_if(
        calls.begin(), calls.end(), [](const SaveCallback& c) { return c.kind == SaveCallback::RELEASE; }));
}

std::vector<int32_t> SaveHost::fetchedRows() const {
    std::vector<int32_t> rows;
    for (const SaveCallback& call : calls) {
        if (call.kind == SaveCallback::FETCH) rows.push_back(call.rowIndex);
    }
    return rows;
}

std::string SaveHost::releaseProblem() const {
    // This test must come first: with exactly one release recorded, calls isn't empty and back()
    // is valid. The later tests then go from the order of the calls to the arguments and to what
    // was still held, and the first problem found is the one returned.
    if (releases() != 1) return "releaseBitmap called " + std::to_string(releases()) + " times";
    const SaveCallback& last = calls.back();
    if (last.kind != SaveCallback::RELEASE) return "releaseBitmap not last";
    if (!last.argumentsAsGiven) return "releaseBitmap with other arguments than prepareBitmap had";
    if (last.streamsOpen != 0) return std::to_string(last.streamsOpen) + " streams open at the release";
    if (last.kernelBlocks != blocksBefore) {
        return std::to_string(last.kernelBlocks - blocksBefore) + " kernel blocks held at the release";
    }
    for (const SaveCallback& call : calls) {
        if (!call.argumentsAsGiven) return "a callback with other arguments than the save's";
    }
    return "";
}

int32_t FLT_CALL SaveHost::Prepare(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, int32_t bitsPerPixel,
                                   uint32_t* saveFlags, int32_t zero, int32_t one, uint32_t callbackParam1,
                                   uint32_t callbackParam2, PaletteInfo** paletteInfo) {
    SaveHost* self = activeHost;
    SaveCallback call{SaveCallback::PREPARE};
    call.saveFlags = saveFlags != nullptr ? *saveFlags : 0xDEADBEEF;
    // The flags must arrive at an address other than the request's own field but with the same
    // value, which shows that the save works on a copy.
    call.argumentsAsGiven = bitmap == &self->bitmap.descriptor && prepared != nullptr &&
                            bitsPerPixel == self->request.bitsPerPixel && saveFlags != nullptr &&
                            saveFlags != &self->request.saveFlags && *saveFlags == self->request.saveFlags &&
                            zero == 0 && one == 1 && callbackParam1 == SAVE_PARAM1 &&
                            callbackParam2 == SAVE_PARAM2 && paletteInfo != nullptr;
    self->calls.push_back(call);
    self->preparedAddress_ = prepared;
    self->flagsAddress_ = saveFlags;
    self->paletteAddress_ = paletteInfo;
    if (self->prepareSetsFlags) *saveFlags = self->flagsAfterPrepare;
    *prepared = self->prepareGivesNoBitmap ? nullptr : &self->prepared.descriptor;
    *paletteInfo = &self->paletteInfo;
    return self->prepareResult;
}

int32_t FLT_CALL SaveHost::Release(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, uint32_t* saveFlags,
                                   void* noRowBuffer, PaletteInfo** paletteInfo) {
    SaveHost* self = activeHost;
    SaveCallback call{SaveCallback::RELEASE};
    // Release must get the very addresses Prepare got, not merely equal contents, since the save
    // has to keep one set of variables between the two calls.
    call.argumentsAsGiven = bitmap == &self->bitmap.descriptor && prepared == self->preparedAddress_ &&
                            saveFlags == self->flagsAddress_ && paletteInfo == self->paletteAddress_;
    call.fourthIsNull = noRowBuffer == nullptr;
    call.fourthPointsToNull = noRowBuffer != nullptr && *static_cast<void**>(noRowBuffer) == nullptr;
    // Streams and kernel blocks are counted while the callback runs, because after fltSave returns
    // it would be too late to tell what was held at the release.
    call.streamsOpen = self->files.openHandles();
    call.kernelBlocks = PixkernLiveBlocks();
    self->calls.push_back(call);
    return 1;
}

int32_t FLT_CALL SaveHost::Fetch(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                 int32_t rowIndex, int32_t rowCount, uint32_t saveFlags, uint32_t callbackParam1,
                                 uint32_t callbackParam2, PaletteInfo* paletteInfo) {
    SaveHost* self = activeHost;
    SaveCallback call{SaveCallback::FETCH};
    call.rowIndex = rowIndex;
    call.saveFlags = saveFlags;
    // The flags are compared with the request's value, so if Prepare changed its copy to something
    // else, a fetch that passes the changed value is marked as wrong.
    call.argumentsAsGiven = bitmap == &self->bitmap.descriptor && prepared == &self->prepared.descriptor &&
                            rowBuffer != nullptr && rowCount == 1 && saveFlags == self->request.saveFlags &&
                            callbackParam1 == SAVE_PARAM1 && callbackParam2 == SAVE_PARAM2 &&
                            paletteInfo == &self->paletteInfo;
    self->calls.push_back(call);
    // Fetches count from 0 whatever row they ask for. With failFetch 2 the third fetch returns
    // fetchResult and leaves the row buffer unfilled; -1 matches no fetch.
    if (self->fetches_++ == self->failFetch) return self->fetchResult;
    if (BitmapGetRow(prepared, rowBuffer, rowIndex, prepared->bytesPerLine) != 1) return 1;
    return 1;
}
