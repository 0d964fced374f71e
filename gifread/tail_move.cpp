#include "gifread/tail_move.h"

#include <string.h>

#include "frame/host_records.h"
#include "frame/stream_io.h"
#include "gifread/stream_reading.h"

namespace {

// Moves the tail down from source to target, front to back. Where the data
// ends is not known: the first read that delivers less than a full buffer
// ends the move.
int32_t CloseGap(int32_t stream, int32_t source, int32_t target) {
    uint8_t buffer[MOVE_BUFFER_BYTES];
    int32_t delivered = MOVE_BUFFER_BYTES;
    while (delivered == MOVE_BUFFER_BYTES) {
        if (!SeekTo(stream, source)) return FLT_ERR_WRITE;
        delivered = StreamRead(stream, buffer, MOVE_BUFFER_BYTES);
        if (delivered < 0 || delivered > MOVE_BUFFER_BYTES) return FLT_ERR_READ;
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
int32_t Lengthen(int32_t stream, int32_t gap) {
    uint8_t zeros[MOVE_BUFFER_BYTES];
    memset(zeros, 0, sizeof zeros);
    while (gap > 0) {
        int32_t piece = gap < MOVE_BUFFER_BYTES ? gap : MOVE_BUFFER_BYTES;
        if (StreamWrite(stream, zeros, piece) != piece) return FLT_ERR_WRITE;
        gap -= piece;
    }
    return FLT_OK;
}

// Moves the tail up from source to target, back to front, so that no byte is
// overwritten before it has been read.
int32_t OpenGap(int32_t stream, int32_t source, int32_t target) {
    int32_t gap = target - source;
    int32_t oldEnd = StreamSeek(stream, 0, STREAM_ORIGIN_END);
    // An end in front of the source is no end this stream can have.
    if (oldEnd < source) return FLT_ERR_WRITE;
    if (oldEnd > INT32_MAX - gap) return FLT_ERR_WRITE;  // beyond what 32-bit offsets reach
    int32_t result = Lengthen(stream, gap);
    if (result != FLT_OK) return result;
    int32_t newEnd = StreamSeek(stream, 0, STREAM_ORIGIN_END);
    if (newEnd != oldEnd + gap) return FLT_ERR_WRITE;
    uint8_t buffer[MOVE_BUFFER_BYTES];
    while (oldEnd - source > 0) {
        int32_t piece = oldEnd - source < MOVE_BUFFER_BYTES ? oldEnd - source : MOVE_BUFFER_BYTES;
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

int32_t MoveTail(int32_t stream, int32_t source, int32_t target) {
    if (source == target) return FLT_OK;
    if (source > target) return CloseGap(stream, source, target);
    return OpenGap(stream, source, target);
}
