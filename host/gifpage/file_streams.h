// The host's stream callbacks on real files, and the ThreadSettings record
// that hands them to the plug-in. A stream handle is the C runtime's file
// descriptor. The open is the host's own: a name is UTF-8 (native_files.h),
// opened on Windows with the wide API, and the create mode (0x102) empties a
// file that already exists. Reading, writing, seeking and closing are the
// kernel's default callbacks, whose zero-length write cuts the file at the
// current position: every file that the plug-in writes anew or shortens ends
// at its trailer.
#ifndef GIFPAGE_FILE_STREAMS_H
#define GIFPAGE_FILE_STREAMS_H

#include "frame/host_records.h"

int32_t FLT_CALL FileOpen(const char* fileName, int32_t mode, int32_t permission, uint32_t userData);

// A ThreadSettings record with the callbacks above. The host keeps one per
// thread; gifpage has one thread.
ThreadSettings FileStreamSettings();

#endif
