// Byte-range moves inside one open stream: everything from a source offset to
// the end of the stream is moved so that it starts at a target offset,
// closing a gap (the stream gets shorter) or opening one (it gets longer).
#ifndef GIFFLT_TAIL_MOVE_H
#define GIFFLT_TAIL_MOVE_H

#include <stdint.h>

// The stream must allow reading and writing, and the source must not lie
// beyond its end. The bytes move in pieces of the caller's buffer. The bytes
// before the lower of the two offsets are not touched. Closing a gap ends
// with a zero-length write at the new end, which a stream that cuts there
// turns into a shorter file. Opening a gap leaves the bytes from the source to
// the target as they were (zeros beyond the old end) for the caller to
// overwrite.
//
// Returns FLT_OK, FLT_ERR_READ or FLT_ERR_WRITE (a failed write or seek). A
// read that comes back short anywhere but at the stream's end is a failed
// read, never the end of the move. After a failure nothing more is written,
// and the stream may hold the move half done.
int32_t MoveTail(int32_t stream, int32_t source, int32_t target, uint8_t* buffer, int32_t capacity);

#endif
