// The stream operations: every file access of the plug-in goes through the
// calling thread's callbacks. A thread without callbacks (the fallback record)
// gets a failed open or seek (-1), no bytes read or written (0), and a close
// that does nothing (0); an absent callback is never called.
#ifndef GIFFLT_STREAM_IO_H
#define GIFFLT_STREAM_IO_H

#include <stdint.h>

int32_t StreamOpen(const char* fileName, int32_t mode, int32_t permission);
int32_t StreamRead(int32_t handle, void* buffer, int32_t count);
int32_t StreamWrite(int32_t handle, const void* buffer, int32_t count);
int32_t StreamSeek(int32_t handle, int32_t offset, int32_t origin);
int32_t StreamClose(int32_t handle);

#endif
