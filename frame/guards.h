// Small owners for what a worker must give back on every path: a kernel
// block, an open stream, a drawing surface, what the host lent a save, a
// bitmap's storage and its row access. They release in the reverse order of
// their declaration when the worker returns; a guard may be declared empty,
// ahead of what it will hold, to fix that order.
#ifndef GIFFLT_GUARDS_H
#define GIFFLT_GUARDS_H

#include "frame/host_records.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "platform/platform.h"

// A block from KernAlloc, KernCalloc or KernRealloc, freed with KernFree.
class KernelBlock {
public:
    KernelBlock() = default;
    explicit KernelBlock(void* block) : block_(block) {}
    KernelBlock(const KernelBlock&) = delete;
    KernelBlock& operator=(const KernelBlock&) = delete;
    ~KernelBlock() { Free(); }

    void* Get() const { return block_; }
    uint8_t* Bytes() const { return static_cast<uint8_t*>(block_); }
    bool Empty() const { return block_ == nullptr; }
    void Reset(void* block) {
        Free();
        block_ = block;
    }
    void Free() {
        if (block_ != nullptr) KernFree(block_);
        block_ = nullptr;
    }

private:
    void* block_ = nullptr;
};

// A stream the worker opened itself, closed with StreamClose.
class OpenStream {
public:
    explicit OpenStream(int32_t handle) : handle_(handle) {}
    OpenStream(const OpenStream&) = delete;
    OpenStream& operator=(const OpenStream&) = delete;
    ~OpenStream() { Close(); }

    int32_t Handle() const { return handle_; }
    bool Failed() const { return handle_ == STREAM_OPEN_FAILED; }
    // Takes over a stream opened elsewhere; the one held before is closed.
    void Adopt(int32_t handle) {
        Close();
        handle_ = handle;
    }
    // Hands the stream on to a new owner, open.
    int32_t Release() {
        int32_t handle = handle_;
        handle_ = STREAM_OPEN_FAILED;
        return handle;
    }
    void Close() {
        if (handle_ != STREAM_OPEN_FAILED) StreamClose(handle_);
        handle_ = STREAM_OPEN_FAILED;
    }

private:
    int32_t handle_;
};

// The text rasteriser's drawing surface, given back with
// PlatformDeleteTextSurface.
class DrawingSurface {
public:
    explicit DrawingSurface(TextSurface* surface) : surface_(surface) {}
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;
    ~DrawingSurface() { Delete(); }

    TextSurface* Get() const { return surface_; }
    bool Empty() const { return surface_ == nullptr; }
    void Delete() {
        if (surface_ != nullptr) PlatformDeleteTextSurface(surface_);
        surface_ = nullptr;
    }

private:
    TextSurface* surface_;
};

// What the host's prepare callback lends a save: the prepared bitmap, the
// PaletteInfo record and the flags copy it may change. From the call of
// prepareBitmap on, releaseBitmap gives them back exactly once, when the
// guard ends; declared before every other guard of the save, that is its last
// act.
class LentBitmap {
public:
    explicit LentBitmap(const SaveRequest* request) : flags(request->saveFlags), request_(request) {}
    LentBitmap(const LentBitmap&) = delete;
    LentBitmap& operator=(const LentBitmap&) = delete;
    ~LentBitmap() {
        if (!prepareCalled_) return;
        // The fourth argument carries no row buffer; after a failed
        // preparation it is the address of a null one.
        void* noRowBuffer = nullptr;
        request_->releaseBitmap(request_->bitmap, &prepared, &flags, preparationFailed_ ? &noRowBuffer : nullptr,
                                &paletteInfo);
    }

    // Calls prepareBitmap; its result, 1 or more on success.
    int32_t Prepare() {
        prepareCalled_ = true;
        int32_t result = request_->prepareBitmap(request_->bitmap, &prepared, request_->bitsPerPixel, &flags, 0, 1,
                                                 request_->callbackParam1, request_->callbackParam2, &paletteInfo);
        preparationFailed_ = result < 1;
        return result;
    }

    BitmapDescriptor* prepared = nullptr;
    PaletteInfo* paletteInfo = nullptr;
    uint32_t flags;

private:
    const SaveRequest* request_;
    bool prepareCalled_ = false;
    bool preparationFailed_ = false;
};

// Pixel storage that a worker had the kernel allocate for the host's bitmap,
// given back with BitmapFreeStorage.
class BitmapStorage {
public:
    BitmapStorage() = default;
    BitmapStorage(const BitmapStorage&) = delete;
    BitmapStorage& operator=(const BitmapStorage&) = delete;
    ~BitmapStorage() { Free(); }

    bool Held() const { return bitmap_ != nullptr; }
    // Takes charge of storage that BitmapAllocStorage has just given.
    void Adopt(BitmapDescriptor* bitmap) {
        Free();
        bitmap_ = bitmap;
    }
    void Free() {
        if (bitmap_ != nullptr) BitmapFreeStorage(bitmap_);
        bitmap_ = nullptr;
    }

private:
    BitmapDescriptor* bitmap_ = nullptr;
};

// Row access to a bitmap's storage, from BitmapAccess to BitmapRelease.
class BitmapRowAccess {
public:
    BitmapRowAccess() = default;
    BitmapRowAccess(const BitmapRowAccess&) = delete;
    BitmapRowAccess& operator=(const BitmapRowAccess&) = delete;
    ~BitmapRowAccess() { End(); }

    void Begin(BitmapDescriptor* bitmap) {
        End();
        BitmapAccess(bitmap);
        bitmap_ = bitmap;
    }
    void End() {
        if (bitmap_ != nullptr) BitmapRelease(bitmap_);
        bitmap_ = nullptr;
    }

private:
    BitmapDescriptor* bitmap_ = nullptr;
};

#endif
