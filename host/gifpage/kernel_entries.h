// The kernel library's operations that gifpage calls itself: bitmaps, row
// sizes, the read cache's block, the kernel state and the default file
// streams. On Linux gifpage loads the kernel at run time, by its full path
// from the folder it loads the plug-in from (kernel_module_posix.cpp): named
// as a needed library instead, the dynamic loader would look for it, and for
// the C library after it, through every folder of a run path at each start.
// On Windows, and in the host's tests, they are the operations of the library
// linked in (kernel_linked.cpp).
#ifndef GIFPAGE_KERNEL_ENTRIES_H
#define GIFPAGE_KERNEL_ENTRIES_H

#include <string>

#include "frame/kernel_library.h"

struct KernelEntries {
    decltype(&KernFreeCache) freeCache = nullptr;
    decltype(&KernQueryState) queryState = nullptr;
    decltype(&BitmapAllocStorage) bitmapAllocStorage = nullptr;
    decltype(&BitmapAccess) bitmapAccess = nullptr;
    decltype(&BitmapRelease) bitmapRelease = nullptr;
    decltype(&BitmapFreeStorage) bitmapFreeStorage = nullptr;
    decltype(&BitmapGetRow) bitmapGetRow = nullptr;
    decltype(&BitmapPutRow) bitmapPutRow = nullptr;
    decltype(&BytesPerLine) bytesPerLine = nullptr;
    decltype(&DefaultRead) defaultRead = nullptr;
    decltype(&DefaultWrite) defaultWrite = nullptr;
    decltype(&DefaultSeek) defaultSeek = nullptr;
    decltype(&DefaultClose) defaultClose = nullptr;
};

// The process's kernel. In Linux's gifpage, LoadKernel has succeeded before
// the first call.
const KernelEntries& Kernel();

#if !defined(_WIN32)
// Loads libpixkern.so from the folder and finds each operation; on failure
// error says why. The library stays loaded to the end of the process: the
// plug-in, loaded after it, takes it as its own kernel.
bool LoadKernel(const std::string& folder, std::string* error);
#endif

#endif
