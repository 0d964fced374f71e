// Small owners for what a worker must give back on every path: a kernel
// block, an open stream. Declared in the order of acquisition, they release in
// the reverse order when the worker returns.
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

    void* get() const { return block_; }
    uint8_t* bytes() const { return static_cast<uint8_t*>(block_); }
    bool empty() const { return block_ == nullptr; }
    void reset(void* block) {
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

    int32_t handle() const { return handle_; }
    bool failed() const { return handle_ == STREAM_OPEN_FAILED; }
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

    TextSurface* get() const { return surface_; }
    bool empty() const { return surface_ == nullptr; }
    void Delete() {
        if (surface_ != nullptr) PlatformDeleteTextSurface(surface_);
        surface_ = nullptr;
    }

private:
    TextSurface* surface_;
};

#endif
