// The stream walker: parses the header and global colour table (or takes the
// state cached for the file), walks the blocks to the requested page, records
// where that page's blocks lie and describes it in the host's FileInfo.
#ifndef GIFFLT_STREAM_WALKER_H
#define GIFFLT_STREAM_WALKER_H

#include "frame/host_records.h"
#include "frame/stream_reader.h"
#include "gifread/gif_records.h"

// options and info must be given; cache may be null. With a cache its
// requestedPage chooses where the walk starts and options->pageNumber where it
// stops. A successful walk leaves the state in cache->streamState, and the
// reader and its stream just behind the block the walk stopped at (the
// stream untouched when the state already stood at the page); every failure
// after the state exists frees the state. Returns FLT_OK or a failure code.
int32_t WalkStream(StreamReader* reader, FileOptions* options, FileInfo* info, ReadCache* cache);

// Frees the state a cache holds, if any, so that the next call parses afresh.
void ForgetCachedState(ReadCache* cache);

#endif
