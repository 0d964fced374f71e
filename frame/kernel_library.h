// The operations of the toolkit's kernel library Pixkern that the plug-in
// imports (by ordinal on Windows, by name on Linux). Every argument and result
// is 32 bits wide. The ordinal of each operation is given beside it.
#ifndef GIFFLT_KERNEL_LIBRARY_H
#define GIFFLT_KERNEL_LIBRARY_H

#include "frame/host_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PIXKERN_BUILDING) && !defined(_WIN32)
// Marks the functions for export while the library itself is built outside Windows. Without it, a
// build that hides symbols by default would leave them out of the dynamic symbol table, and an
// import by name would not find them.
#define PIXKERN_API __attribute__((visibility("default")))
#else
#define PIXKERN_API
#endif

// Memory.
PIXKERN_API void* FLT_CALL KernAlloc(uint32_t size);                            // 282: block or null
PIXKERN_API int32_t FLT_CALL KernFree(void* block);                             // 283
// Keep the result in a second variable until it is tested: assigning a null straight over the old
// pointer would lose the block that is still allocated.
PIXKERN_API void* FLT_CALL KernRealloc(void* block, uint32_t size);             // 284: null keeps the old block
// Callers lean on the zero fill: RegistryCreateNode never sets previous or entries, so both start
// as null pointers. It passes the byte count first and 1 as the size, so a registry block is 24 *
// 1 = 24 bytes.
PIXKERN_API void* FLT_CALL KernCalloc(uint32_t count, uint32_t size);           // 285: zero-filled
PIXKERN_API void* FLT_CALL KernCallocCache(uint32_t count, uint32_t size);      // 175: a block that outlives the call
PIXKERN_API int32_t FLT_CALL KernFreeCache(void* block);                        // 179

// Bitmaps.
PIXKERN_API int32_t FLT_CALL BitmapAllocStorage(BitmapDescriptor* bitmap, int32_t one);  // 101: 1 is success
PIXKERN_API int32_t FLT_CALL BitmapAccess(BitmapDescriptor* bitmap);                     // 100
PIXKERN_API int32_t FLT_CALL BitmapRelease(BitmapDescriptor* bitmap);                    // 141
PIXKERN_API int32_t FLT_CALL BitmapFreeStorage(BitmapDescriptor* bitmap);                // 125
PIXKERN_API int32_t FLT_CALL BitmapSetPalette(BitmapDescriptor* bitmap, const PaletteEntry* entries,
                                              int32_t count);                            // 126
PIXKERN_API int32_t FLT_CALL BitmapGetRow(BitmapDescriptor* bitmap, uint8_t* buffer, int32_t row,
                                          int32_t byteCount);                            // 129
PIXKERN_API int32_t FLT_CALL BitmapPutRow(BitmapDescriptor* bitmap, const uint8_t* buffer, int32_t row,
                                          int32_t byteCount);                            // 137

// Rows and colours.
PIXKERN_API int32_t FLT_CALL BytesPerLine(int32_t pixels, int32_t one, int32_t pixelsAgain,
                                          int32_t bitsPerPixel);                         // 158
// One buffer serves as source and destination, so it must hold the wider of the two formats: 100
// pixels going from 8 to 24 bits need 300 bytes, not 100.
PIXKERN_API int32_t FLT_CALL ConvertRow(uint8_t* buffer, int32_t width, int32_t bitsPerPixel,
                                        int32_t targetBits, int32_t one, int32_t oneAgain,
                                        const PaletteEntry* palette,
                                        const PaletteEntry* targetPalette);              // 109
PIXKERN_API int32_t FLT_CALL NearestColor(const PaletteEntry* palette, int32_t count, int32_t red,
                                          int32_t green, int32_t blue);                  // 212

// Kernel state.
PIXKERN_API int32_t FLT_CALL KernStartup(void);                 // 327
// CreateThreadSettings stores this word in a new record's kernelState, and InstallSettings hands
// the caller's word to KernApplyState.
PIXKERN_API uint32_t FLT_CALL KernQueryState(void);             // 98
PIXKERN_API int32_t FLT_CALL KernApplyState(uint32_t state);    // 97

// Default stream callbacks on real files.
PIXKERN_API int32_t FLT_CALL DefaultOpen(const char* fileName, int32_t mode, int32_t permission,
                                         uint32_t userData);                                   // 181
// InitSettingsDefaults puts the five default callbacks into each new record with 0 as their
// userData, so their parameters must match the record's callback types.
PIXKERN_API int32_t FLT_CALL DefaultRead(int32_t handle, void* buffer, int32_t count, uint32_t userData);  // 182
PIXKERN_API int32_t FLT_CALL DefaultWrite(int32_t handle, const void* buffer, int32_t count,
                                          uint32_t userData);                                  // 185
PIXKERN_API int32_t FLT_CALL DefaultSeek(int32_t handle, int32_t offset, int32_t origin,
                                         uint32_t userData);                                   // 184
PIXKERN_API int32_t FLT_CALL DefaultClose(int32_t handle, uint32_t userData);                  // 176

#ifdef __cplusplus
}
#endif

#endif
