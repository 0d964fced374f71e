#include "gifread/sub_blocks.h"

#include "frame/host_records.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "gifread/gif_records.h"
#include "gifread/stream_reading.h"

int32_t ReadSubBlocks(const void*, int32_t stream, uint8_t** data, int32_t* length) {
    uint8_t size = 0;
    if (!ReadByte(stream, &size)) return FLT_ERR_READ;
    uint8_t* gathered = nullptr;
    // Unsigned: a skipped chain in a stream of more than 2 GiB wraps rather
    // than overflows.
    uint32_t total = 0;
    while (size != 0) {
        if (data != nullptr) {
            // The buffer grows by exactly one sub-block at a time.
            void* grown = gathered == nullptr ? KernAlloc(size) : KernRealloc(gathered, total + size);
            if (grown == nullptr) {
                if (gathered != nullptr) KernFree(gathered);
                return FLT_ERR_NOMEM;
            }
            gathered = static_cast<uint8_t*>(grown);
            if (!ReadExact(stream, gathered + total, size)) {
                KernFree(gathered);
                return FLT_ERR_READ;
            }
        } else if (StreamSeek(stream, size, STREAM_ORIGIN_CURRENT) < 0) {
            // A walk that went on from where a failed seek left it would
            // read data bytes as blocks, and the save and deletion would
            // change the file at the wrong place.
            return FLT_ERR_READ;
        }
        total += size;
        if (!ReadByte(stream, &size)) {
            if (gathered != nullptr) KernFree(gathered);
            return FLT_ERR_READ;
        }
    }
    if (data != nullptr) *data = gathered;
    if (length != nullptr) *length = static_cast<int32_t>(total);
    return 1;
}

int32_t SkipImageData(const void* request, int32_t stream, uint8_t imageFlags) {
    if (imageFlags & GIF_COLOR_TABLE_PRESENT) {
        if (StreamSeek(stream, ColorTableBytes(imageFlags), STREAM_ORIGIN_CURRENT) < 0) return FLT_ERR_READ;
    }
    if (StreamSeek(stream, 1, STREAM_ORIGIN_CURRENT) < 0) return FLT_ERR_READ;  // the minimum code size
    return ReadSubBlocks(request, stream, nullptr, nullptr);
}
