// The stream walker: parses the header and global colour table (or takes the
// state cached for the file), walks the blocks to the requested page, records
// where that page's blocks lie and describes it in the host's FileInfo.
#ifndef GIFFLT_STREAM_WALKER_H
#define GIFFLT_STREAM_WALKER_H

#include "frame/host_records.h"
#include "gifread/gif_records.h"

// options and info must be given; cache may be null. With a cache its
// requestedPage chooses where the walk starts and options->pageNumber where it
// stops. A successful walk leaves the state in cache->streamState; every
// failure after the state exists frees it. Returns FLT_OK or a failure code.
int32_t WalkStream(const void* request, int32_t stream, FileOptions* options, FileInfo* info, ReadCache* cache);

#endif
