// Bitmap storage of the kernel stand-in: rows of bytesPerLine bytes, top row
// first, kept in a block whose address sits in the descriptor's first host
// word; the nesting depth of BitmapAccess sits in the second. The palette is
// kept in the descriptor itself.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/pixkern/pixkern_control.h"

namespace {

// Gives each bitmap descriptor one zeroed pixel block, copies rows in and out of it, and frees it.
// The row calls return 0 until BitmapAllocStorage has succeeded, because they test the stored
// address first. Allocating again and freeing both pass through PixkernDisposeBitmap, which keeps
// liveStorage in step with the blocks held. The other counters let a test make one chosen
// allocation call return a set result.
std::atomic<int32_t> liveStorage{0};
std::atomic<int32_t> storageCalls{0};
std::atomic<int32_t> failingStorageCall{0};
std::atomic<int32_t> failingStorageResult{0};

uint8_t* StorageOf(const BitmapDescriptor* bitmap) {
    uint8_t* storage = nullptr;
    // The address is copied byte by byte, so the host area needs no pointer alignment.
    std::memcpy(&storage, bitmap->hostArea0, sizeof storage);
    return storage;
}

void SetStorage(BitmapDescriptor* bitmap, uint8_t* storage) {
    std::memcpy(bitmap->hostArea0, &storage, sizeof storage);
}

int32_t AccessDepth(const BitmapDescriptor* bitmap) {
    int32_t depth = 0;
    std::memcpy(&depth, bitmap->hostArea0 + 4, sizeof depth);
    return depth;
}

void SetAccessDepth(BitmapDescriptor* bitmap, int32_t depth) {
    std::memcpy(bitmap->hostArea0 + 4, &depth, sizeof depth);
}

bool RowInStorage(const BitmapDescriptor* bitmap, int32_t row) {
    return StorageOf(bitmap) != nullptr && row >= 0 && row < bitmap->height && bitmap->bytesPerLine > 0;
}

}  // namespace

extern "C" {

int32_t FLT_CALL BitmapAllocStorage(BitmapDescriptor* bitmap, int32_t) {
    int32_t call = storageCalls.fetch_add(1) + 1;
    // Calls are numbered from 1, so with nth 2 the first goes through and the second returns the
    // set result. This comes before the old storage is touched, so a forced failure leaves the
    // bitmap as it was.
    if (failingStorageCall.load() != 0 && call == failingStorageCall.load()) return failingStorageResult.load();
    if (bitmap->height <= 0 || bitmap->bytesPerLine <= 0) return 0;
    // The product is taken in 64 bits: 65536 rows of 65536 bytes would wrap to 0 in 32.
    uint64_t size = static_cast<uint64_t>(bitmap->height) * static_cast<uint32_t>(bitmap->bytesPerLine);
    if (size > 0x7FFFFFFFu) return 0;
    // The descriptor must hold null or an earlier block here, since whatever address it finds is
    // freed. If calloc then fails, the bitmap is left without storage.
    PixkernDisposeBitmap(bitmap);
    uint8_t* storage = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size)));
    if (storage == nullptr) return 0;
    SetStorage(bitmap, storage);
    liveStorage.fetch_add(1);
    return 1;
}

int32_t FLT_CALL BitmapAccess(BitmapDescriptor* bitmap) {
    // Only the count changes; the storage is neither locked nor moved.
    SetAccessDepth(bitmap, AccessDepth(bitmap) + 1);
    return 1;
}

int32_t FLT_CALL BitmapRelease(BitmapDescriptor* bitmap) {
    SetAccessDepth(bitmap, AccessDepth(bitmap) - 1);
    return 1;
}

int32_t FLT_CALL BitmapFreeStorage(BitmapDescriptor* bitmap) {
    PixkernDisposeBitmap(bitmap);
    return 1;
}

int32_t FLT_CALL BitmapSetPalette(BitmapDescriptor* bitmap, const PaletteEntry* entries, int32_t count) {
    if (count < 0) return 0;
    if (count > 256) count = 256;
    // Clearing first leaves zeros after a short palette: with count 16, entries from 16 on are
    // zero.
    std::memset(bitmap->hostPalette, 0, sizeof bitmap->hostPalette);
    std::memcpy(bitmap->hostPalette, entries, static_cast<size_t>(count) * sizeof(PaletteEntry));
    return 1;
}

int32_t FLT_CALL BitmapGetRow(BitmapDescriptor* bitmap, uint8_t* buffer, int32_t row, int32_t byteCount) {
    if (!RowInStorage(bitmap, row) || byteCount < 0) return 0;
    // Capped to one row, so a long request cannot run into the next; the rest of the buffer stays
    // untouched and the result is still 1.
    int32_t count = byteCount < bitmap->bytesPerLine ? byteCount : bitmap->bytesPerLine;
    std::memcpy(buffer, StorageOf(bitmap) + static_cast<size_t>(row) * bitmap->bytesPerLine, count);
    return 1;
}

int32_t FLT_CALL BitmapPutRow(BitmapDescriptor* bitmap, const uint8_t* buffer, int32_t row, int32_t byteCount) {
    if (!RowInStorage(bitmap, row) || byteCount < 0) return 0;
    // A short write leaves the end of the stored row as it was.
    int32_t count = byteCount < bitmap->bytesPerLine ? byteCount : bitmap->bytesPerLine;
    std::memcpy(StorageOf(bitmap) + static_cast<size_t>(row) * bitmap->bytesPerLine, buffer, count);
    return 1;
}

void FLT_CALL PixkernDisposeBitmap(BitmapDescriptor* bitmap) {
    uint8_t* storage = StorageOf(bitmap);
    if (storage == nullptr) return;
    std::free(storage);
    // Storing null makes a second call return early, so the block is freed and counted out once.
    SetStorage(bitmap, nullptr);
    liveStorage.fetch_sub(1);
}

void FLT_CALL PixkernFailBitmapStorage(int32_t nth, int32_t result) {
    storageCalls.store(0);
    failingStorageCall.store(nth);
    failingStorageResult.store(result);
}

int32_t FLT_CALL PixkernLiveBitmapStorage(void) { return liveStorage.load(); }

int32_t FLT_CALL PixkernBitmapAccessDepth(const BitmapDescriptor* bitmap) { return AccessDepth(bitmap); }

}  // extern "C"
