// Reading a stream in large pieces: the parsers take headers, size bytes and
// sub-blocks from a buffer that is filled with one ioRead at a time, and a
// seek or a skip that lands inside what is buffered costs no call. The
// reader keeps its own position; the host's stream is seeked only when a
// fill must start elsewhere than where the stream stands.
#ifndef GIFFLT_STREAM_READER_H
#define GIFFLT_STREAM_READER_H

#include <stdint.h>

enum : int32_t {
    STREAM_POSITION_UNKNOWN = -1,
    STREAM_BUFFER_BYTES = 32768,  // what a call reads or writes its stream through: one call's worth
};

struct StreamReader {
    int32_t stream;
    uint8_t* buffer;      // capacity bytes, the caller's
    int32_t capacity;
    int32_t position;     // the stream offset the next read takes its bytes from
    int32_t bufferStart;  // the stream offset of buffer[0]
    int32_t filled;       // bytes of the buffer that hold the stream's
    int32_t streamAt;     // where the host's stream stands, or STREAM_POSITION_UNKNOWN
    int32_t end;          // the stream's end once a fill came back short; -1 before
    bool failed;          // a stream call failed: no later read succeeds
    bool touched;         // a stream call has been made
    int32_t fillBytes;    // what the next fill asks for beyond the position
};

// A reader of stream with the caller's buffer; it stands at offset 0. Where
// the host's stream stands is taken as unknown unless the caller tells it.
void StreamReaderInit(StreamReader* reader, int32_t stream, uint8_t* buffer, int32_t capacity,
                      int32_t streamAt = STREAM_POSITION_UNKNOWN);

// Reads count bytes from the position on. False for fewer: the stream ends
// first, or a stream call fails (then failed is set, and no later read
// succeeds).
bool ReadBytes(StreamReader* reader, void* bytes, int32_t count);

inline bool ReadOneByte(StreamReader* reader, uint8_t* byte) {
    int64_t at = static_cast<int64_t>(reader->position) - reader->bufferStart;
    if (at >= 0 && at < reader->filled) {
        *byte = reader->buffer[at];
        reader->position += 1;
        return true;
    }
    return ReadBytes(reader, byte, 1);
}

// How many bytes from the position on the caller expects to need: the next
// fill asks for that many (at most the buffer), and each fill after it twice
// as many as the one before and at least 1 KiB, so that a caller that wants a
// few bytes of a large stream does not have the buffer filled for nothing,
// and one that guessed too few is soon given plenty. Without it every fill
// asks for the whole buffer.
void ReaderExpect(StreamReader* reader, int32_t bytes);

// Moves the position; no stream call is made until bytes are needed. False
// when the offset is below zero or beyond what 32-bit offsets reach.
bool ReaderSeek(StreamReader* reader, int32_t offset);
bool ReaderSkip(StreamReader* reader, int32_t count);

inline int32_t ReaderPosition(const StreamReader* reader) { return reader->position; }

// After a read that found no more bytes: whether the stream really ends
// there. A fill that came back short may also be a read that failed part-way,
// which must not pass for the end of the file; the stream's end is asked for
// (one seek) to tell them apart, and a failure is remembered.
bool ReaderAtStreamEnd(StreamReader* reader);

// Puts the host's stream where the reader stands, for a caller that hands
// the stream on or back; a stream the reader has made no call on is left
// alone. False when the seek fails.
bool ReaderLeaveStream(StreamReader* reader);

#endif
