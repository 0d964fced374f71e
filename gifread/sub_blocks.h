// The one reader of data sub-block chains: size byte n, n data bytes, until
// the size byte 0 (the block terminator).
#ifndef GIFFLT_SUB_BLOCKS_H
#define GIFFLT_SUB_BLOCKS_H

#include <stdint.h>

// The stream stands on the first size byte; on success it stands just after
// the terminator. With data null the chain is skipped by seeking; otherwise its
// bytes are gathered into one KernAlloc block (the caller frees it with
// KernFree) stored through data. length, when given, receives the total in
// both modes. A chain of only the terminator yields null and 0. Returns 1,
// FLT_ERR_READ (also for a failed skipping seek) or FLT_ERR_NOMEM; nothing is
// stored on failure.
int32_t ReadSubBlocks(const void* request, int32_t stream, uint8_t** data, int32_t* length);

// Passes over what follows an image descriptor whose flags byte is given: the
// local colour table, the minimum code size and the data sub-blocks. Returns 1
// with the stream just after the terminator, or FLT_ERR_READ (also for a
// failed seek).
int32_t SkipImageData(const void* request, int32_t stream, uint8_t imageFlags);

#endif
