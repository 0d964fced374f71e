// Writing a stream in large pieces: what a save writes (the file head, the
// page's blocks, the encoder's sub-blocks) gathers in a buffer that goes out
// in one ioWrite when it is full and when the writer is flushed, before any
// seek or read of the stream. The host sees the same bytes, in fewer calls.
#ifndef GIFFLT_STREAM_WRITER_H
#define GIFFLT_STREAM_WRITER_H

#include <stdint.h>

struct StreamWriter {
    int32_t stream;
    uint8_t* buffer;    // capacity bytes, the caller's
    int32_t capacity;
    int32_t pending;    // bytes in the buffer that have not gone out
    int32_t position;   // the stream offset the next byte goes to
    bool failed;        // a write went short: nothing more is written
};

// A writer of stream, which stands at position, with the caller's buffer.
void StreamWriterInit(StreamWriter* writer, int32_t stream, uint8_t* buffer, int32_t capacity, int32_t position);

// Writes out what the buffer holds. False when a write takes fewer bytes than
// it is given, now or before.
bool FlushWriter(StreamWriter* writer);

// Adds count bytes, writing out the buffer whenever it fills. False once a
// write has failed; the bytes after a failure are not written.
bool WriteToStream(StreamWriter* writer, const void* bytes, int32_t count);

inline bool WriteOneByte(StreamWriter* writer, uint8_t byte) {
    if (writer->pending < writer->capacity && !writer->failed) {
        writer->buffer[writer->pending++] = byte;
        writer->position += 1;
        return true;
    }
    return WriteToStream(writer, &byte, 1);
}

#endif
