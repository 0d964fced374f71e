/*
 * Gathers bytes in the caller's buffer and hands them to StreamWrite a bufferful at a time, or
 * fewer on a flush; the first short write sets failed, and every later flush or write then returns
 * false.
 */
#include "frame/stream_writer.h"

#include <string.h>

#include "frame/stream_io.h"

void StreamWriterInit(StreamWriter* writer, int32_t stream, uint8_t* buffer, int32_t capacity, int32_t position) {
    writer->stream = stream;
    writer->buffer = buffer;
    writer->capacity = capacity;
    writer->pending = 0;
    writer->position = position;
    writer->failed = false;
}

bool FlushWriter(StreamWriter* writer) {
    if (writer->failed) return false;
    if (writer->pending == 0) return true;
    // An empty buffer is never written: a zero-length write would cut the
    // file.
    if (StreamWrite(writer->stream, writer->buffer, writer->pending) != writer->pending) {
        writer->failed = true;
        return false;
    }
    writer->pending = 0;
    return true;
}

bool WriteToStream(StreamWriter* writer, const void* bytes, int32_t count) {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        if (writer->failed) return false;
        // A full buffer waits here until another byte arrives or FlushWriter is called. With
        // capacity 4, 3 bytes pending and 6 added, pieces of 1, 4 and 1 are copied, with two
        // flushes between them and 1 byte left pending.
        if (writer->pending == writer->capacity && !FlushWriter(writer)) return false;
        int32_t room = writer->capacity - writer->pending;
        int32_t piece = count < room ? count : room;
        memcpy(writer->buffer + writer->pending, from, piece);
        writer->pending += piece;
        writer->position += piece;
        from += piece;
        count -= piece;
    }
    return !writer->failed;
}
