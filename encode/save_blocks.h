// The blocks a save makes from its records: the head of a new
// file, and the blocks in front of every page's image data.
#ifndef GIFFLT_SAVE_BLOCKS_H
#define GIFFLT_SAVE_BLOCKS_H

#include <stdint.h>

#include "encode/save_target.h"
#include "frame/host_records.h"
#include "frame/stream_writer.h"

// "GIF89a", the logical screen descriptor, the global colour table with
// OPT_GLOBAL_PALETTE and the looping extension with OPT_LOOP. Sets the
// target's table bits and comparison palette for the page blocks, and the
// offset where the page begins. With
// OPT_GLOBAL_PALETTE and OPT_PALETTE_FROM_BITMAP the page palette is first
// copied over the caller's options palette. Returns FLT_OK or FLT_ERR_WRITE.
int32_t WriteFileHead(SaveRequest* request, StreamWriter* writer, const BitmapDescriptor* prepared,
                      const PaletteInfo* paletteInfo, SaveTarget* target);

// The comment extension (when the comment table holds a text), the graphic
// control extension, the image descriptor and a local colour table when the
// page palette differs from the comparison palette. Returns FLT_OK or
// FLT_ERR_WRITE.
int32_t WritePageBlocks(const SaveRequest* request, StreamWriter* writer, const BitmapDescriptor* prepared,
                        const PaletteInfo* paletteInfo, const SaveTarget& target);

// The bytes WritePageBlocks writes in front of the image separator: the
// comment extension, when there is one, and the graphic control extension.
int64_t PageBlocksBeforeImage(const SaveRequest* request);

#endif
