#include "frame/stream_reader.h"

#include <string.h>

#include "frame/host_records.h"
#include "frame/stream_io.h"

namespace {

enum : int32_t {
    END_UNKNOWN = -1,
    READ_THROUGH_BYTES = 1024,  // a gap up to this is read rather than seeked over
    FOLLOW_ON_FILL_BYTES = 1024,  // the least a fill after the first asks for
};

// Fills the buffer from the position on: from where the stream stands when
// the position lies a little ahead of it (a skip over a few bytes costs no
// seek), else from the position after a seek. False at the end of the
// stream or when a stream call fails. A fill that comes back short marks
// where the stream ends, so that no call is made for bytes beyond it.
bool Fill(StreamReader* reader) {
    if (reader->failed) return false;
    if (reader->end != END_UNKNOWN && reader->position >= reader->end) return false;
    reader->touched = true;
    int32_t start = reader->position;
    bool streamJustBehind = reader->streamAt != STREAM_POSITION_UNKNOWN && reader->streamAt <= start &&
                            start - reader->streamAt <= READ_THROUGH_BYTES &&
                            start - reader->streamAt <= reader->capacity / 2;
    if (streamJustBehind) {
        start = reader->streamAt;
    } else {
        if (StreamSeek(reader->stream, start, STREAM_ORIGIN_START) != start) {
            reader->failed = true;
            reader->streamAt = STREAM_POSITION_UNKNOWN;
            return false;
        }
        reader->streamAt = start;
    }
    // What the caller expects to need, from the position on; a fill that
    // follows on from the last asks for twice as much, up to the buffer.
    int64_t asked = static_cast<int64_t>(reader->position - start) + reader->fillBytes;
    if (asked > reader->capacity) asked = reader->capacity;
    if (asked > INT32_MAX - start) asked = INT32_MAX - start;
    int64_t next = 2 * static_cast<int64_t>(reader->fillBytes);
    if (next < FOLLOW_ON_FILL_BYTES) next = FOLLOW_ON_FILL_BYTES;
    reader->fillBytes = next < reader->capacity ? static_cast<int32_t>(next) : reader->capacity;
    int32_t delivered = asked > 0 ? StreamRead(reader->stream, reader->buffer, static_cast<int32_t>(asked)) : 0;
    if (delivered < 0 || delivered > asked) {
        reader->failed = true;
        reader->streamAt = STREAM_POSITION_UNKNOWN;
        return false;
    }
    reader->bufferStart = start;
    reader->filled = delivered;
    reader->streamAt = start + delivered;
    if (delivered < asked) reader->end = reader->streamAt;
    return reader->streamAt > reader->position;
}

}  // namespace

void StreamReaderInit(StreamReader* reader, int32_t stream, uint8_t* buffer, int32_t capacity, int32_t streamAt) {
    reader->stream = stream;
    reader->buffer = buffer;
    reader->capacity = capacity;
    reader->position = 0;
    reader->bufferStart = 0;
    reader->filled = 0;
    reader->streamAt = streamAt;
    reader->end = END_UNKNOWN;
    reader->failed = false;
    reader->touched = false;
    reader->fillBytes = capacity;
}

void ReaderExpect(StreamReader* reader, int32_t bytes) {
    if (bytes < 1) bytes = 1;
    reader->fillBytes = bytes < reader->capacity ? bytes : reader->capacity;
}

bool ReadBytes(StreamReader* reader, void* bytes, int32_t count) {
    uint8_t* out = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        int64_t at = static_cast<int64_t>(reader->position) - reader->bufferStart;
        if (at < 0 || at >= reader->filled) {
            if (!Fill(reader)) return false;
            at = reader->position - reader->bufferStart;
        }
        int32_t piece = reader->filled - static_cast<int32_t>(at);
        if (piece > count) piece = count;
        memcpy(out, reader->buffer + at, piece);
        out += piece;
        count -= piece;
        reader->position += piece;
    }
    return true;
}

bool ReaderSeek(StreamReader* reader, int32_t offset) {
    if (offset < 0) return false;
    reader->position = offset;
    return true;
}

bool ReaderSkip(StreamReader* reader, int32_t count) {
    if (count < 0 || reader->position > INT32_MAX - count) return false;
    reader->position += count;
    return true;
}

bool ReaderAtStreamEnd(StreamReader* reader) {
    if (reader->failed || reader->end == END_UNKNOWN || reader->position < reader->end) return false;
    int32_t size = StreamSeek(reader->stream, 0, STREAM_ORIGIN_END);
    reader->streamAt = size >= 0 ? size : STREAM_POSITION_UNKNOWN;
    if (size != reader->end) {
        reader->failed = true;
        return false;
    }
    return true;
}

bool ReaderLeaveStream(StreamReader* reader) {
    if (!reader->touched || reader->streamAt == reader->position) return true;
    if (StreamSeek(reader->stream, reader->position, STREAM_ORIGIN_START) != reader->position) {
        reader->streamAt = STREAM_POSITION_UNKNOWN;
        return false;
    }
    reader->streamAt = reader->position;
    return true;
}
