// The host's own stream callbacks on real files, and the ThreadSettings record
// that hands them to the plug-in. A stream handle is the C runtime's file
// descriptor, and a name is UTF-8 (native_files.h): on Windows the file is
// opened with the wide API.
//
// Opening with the create mode (0x102) empties a file that already exists,
// and a zero-length write cuts the file at the current position: every file
// that the plug-in writes anew or shortens ends at its trailer.
#ifndef GIFPAGE_FILE_STREAMS_H
#define GIFPAGE_FILE_STREAMS_H

#include "frame/host_records.h"

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t permission, uint32_t userData);
int32_t FLT_CALL FileRead(int32_t handle, void* buffer, int32_t count, uint32_t userData);
int32_t FLT_CALL FileWrite(int32_t handle, const void* buffer, int32_t count, uint32_t userData);
int32_t FLT_CALL FileSeek(int32_t handle, int32_t offset, int32_t origin, uint32_t userData);
int32_t FLT_CALL FileClose(int32_t handle, uint32_t userData);

// A ThreadSettings record with the callbacks above. The host keeps one per
// thread; gifpage has one thread.
ThreadSettings FileStreamSettings();

#endif
