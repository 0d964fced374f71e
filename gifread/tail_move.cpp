#include "gifread/tail_move.h"

#include <string.h>

#include "frame/host_records.h"
#include "frame/stream_io.h"
#include "gifread/stream_reading.h"

namespace {

// Moves the tail down from source to target, front to back. Where the data
// ends is not known: the first read that delivers less than a full buffer
// ends the move, once the stream's end confirms it.
int32_t CloseGap(int32_t stream, int32_t source, int32_t target, uint8_t* buffer, int32_t capacity) {
    int32_t delivered = capacity;
    while (delivered == capacity) {
        if (!SeekTo(stream, source)) return FLT_ERR_WRITE;
        delivered = StreamRead(stream, buffer, capacity);
        if (delivered < 0 || delivered > capacity) return FLT_ERR_READ;
        if (delivered < capacity) {
            // A read cut short mid-way is no end: the move would drop the
            // rest of the file.
            int32_t end = StreamSeek(stream, 0, STREAM_ORIGIN_END);
            if (end < 0) return FLT_ERR_WRITE;
            if (end != source + delivered) return FLT_ERR_READ;
        }
        if (!SeekTo(stream, target)) return FLT_ERR_WRITE;
        if (delivered > 0 && StreamWrite(stream, buffer, delivered) != delivered) return FLT_ERR_WRITE;
        source += delivered;
        target += delivered;
    }
    // The new end of the data; a stream that cuts at a zero-length write
    // drops the stale bytes behind it. What the callback makes of it is its
    // own matter.
    StreamWrite(stream, buffer, 0);
    return FLT_OK;
}

// Lengthens the stream by gap zero bytes at its end.
int32_t Lengthen(int32_t stream, int32_t gap, uint8_t* buffer, int32_t capacity) {
    memset(buffer, 0, capacity);
    while (gap > 0) {
        int32_t piece = gap < capacity ? gap : capacity;
        if (StreamWrite(stream, buffer, piece) != piece) return FLT_ERR_WRITE;
        gap -= piece;
    }
    return FLT_OK;
}

// Moves the tail up from source to target, back to front, so that no byte is
// overwritten before it has been read.
int32_t OpenGap(int32_t stream, int32_t source, int32_t target, uint8_t* buffer, int32_t capacity) {
    int32_t gap = target - source;
    int32_t oldEnd = StreamSeek(stream, 0, STREAM_ORIGIN_END);
    // An end in front of the source is no end this stream can have.
    if (oldEnd < source) return FLT_ERR_WRITE;
    if (oldEnd > INT32_MAX - gap) return FLT_ERR_WRITE;  // beyond what 32-bit offsets reach
    int32_t result = Lengthen(stream, gap, buffer, capacity);
    if (result != FLT_OK) return result;
    int32_t newEnd = StreamSeek(stream, 0, STREAM_ORIGIN_END);
    if (newEnd != oldEnd + gap) return FLT_ERR_WRITE;
    while (oldEnd - source > 0) {
        int32_t piece = oldEnd - source < capacity ? oldEnd - source : capacity;
        oldEnd -= piece;
        if (!SeekTo(stream, oldEnd)) return FLT_ERR_WRITE;
        // The end is known here: a short read is a failure, not the end.
        if (!ReadExact(stream, buffer, piece)) return FLT_ERR_READ;
        newEnd -= piece;
        if (!SeekTo(stream, newEnd)) return FLT_ERR_WRITE;
        if (StreamWrite(stream, buffer, piece) != piece) return FLT_ERR_WRITE;
    }
    return FLT_OK;
}

}  // namespace

int32_t MoveTail(int32_t stream, int32_t source, int32_t target, uint8_t* buffer, int32_t capacity) {
    if (source == target) return FLT_OK;
    if (source > target) return CloseGap(stream, source, target, buffer, capacity);
    return OpenGap(stream, source, target, buffer, capacity);
}
