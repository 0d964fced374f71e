/*
 * Serves one table of the linked functions; the initialisers go by position, so they must follow
 * the order of the fields in KernelEntries.
 */
#include "host/gifpage/kernel_entries.h"

const KernelEntries& Kernel() {
    static const KernelEntries linked{KernFreeCache, KernQueryState,    BitmapAllocStorage, BitmapAccess,
                                      BitmapRelease, BitmapFreeStorage, BitmapGetRow,       BitmapPutRow,
                                      BytesPerLine,  DefaultRead,       DefaultWrite,       DefaultSeek,
                                      DefaultClose};
    return linked;
}
