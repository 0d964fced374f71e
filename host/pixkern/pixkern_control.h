// The kernel stand-in's own control interface, outside the kernel table: tests
// and benchmarks use it to fail allocations and to read what is still held.
#ifndef PIXKERN_CONTROL_H
#define PIXKERN_CONTROL_H

#include "frame/kernel_library.h"

#ifdef __cplusplus
extern "C" {
#endif

// Allocations (KernAlloc, KernRealloc, KernCalloc, KernCallocCache) are counted
// from the last call of PixkernFailAllocation; the nth of them fails (0: none).
PIXKERN_API void FLT_CALL PixkernFailAllocation(int32_t nth);
PIXKERN_API int32_t FLT_CALL PixkernAllocationCount(void);

// Blocks and bytes held now, and the most bytes held since the last reset.
PIXKERN_API int32_t FLT_CALL PixkernLiveBlocks(void);
PIXKERN_API uint32_t FLT_CALL PixkernLiveBytes(void);
PIXKERN_API uint32_t FLT_CALL PixkernPeakBytes(void);
PIXKERN_API void FLT_CALL PixkernResetPeakBytes(void);

// Bitmap storage: the nth BitmapAllocStorage from now returns result (0: none).
PIXKERN_API void FLT_CALL PixkernFailBitmapStorage(int32_t nth, int32_t result);
PIXKERN_API int32_t FLT_CALL PixkernLiveBitmapStorage(void);
// How deep the bitmap's BitmapAccess calls are nested now.
PIXKERN_API int32_t FLT_CALL PixkernBitmapAccessDepth(const BitmapDescriptor* bitmap);

// Calls of the kernel state operations and of the default stream callbacks.
#pragma pack(push, 4)
struct PixkernCallCounts {
    int32_t startup;
    int32_t queryState;
    int32_t applyState;
    uint32_t lastAppliedState;
    int32_t defaultOpen;
    int32_t defaultRead;
    int32_t defaultWrite;
    int32_t defaultSeek;
    int32_t defaultClose;
};
#pragma pack(pop)
PIXKERN_API void FLT_CALL PixkernGetCallCounts(PixkernCallCounts* counts);
PIXKERN_API void FLT_CALL PixkernResetCallCounts(void);
// The value that KernQueryState returns from now on.
PIXKERN_API void FLT_CALL PixkernSetQueryState(uint32_t state);

// Gives back a bitmap's pixel storage, for hosts that are done with a bitmap.
PIXKERN_API void FLT_CALL PixkernDisposeBitmap(BitmapDescriptor* bitmap);

#ifdef __cplusplus
}
#endif

#endif
