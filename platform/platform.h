// The platform layer: the operating-system services the plug-in needs, behind
// one header. Nothing outside platform/ includes an operating-system header.
#ifndef GIFFLT_PLATFORM_H
#define GIFFLT_PLATFORM_H

#include <stdint.h>

// Atomic increment and decrement of a lock word; each returns the new value.
int32_t PlatformAtomicIncrement(volatile int32_t* word);
int32_t PlatformAtomicDecrement(volatile int32_t* word);

// The calling thread's id; cheap enough for every stream call.
uint32_t PlatformCurrentThreadId();

// The system's directory for temporary files, as GetTempPathA writes it; on
// failure the buffer is left as it was.
void PlatformTempPath(char* buffer, uint32_t length);

// Module entry hooks. Attach and detach run at the first process attach and
// the last process detach. PlatformWatchThreadExit asks for the thread-detach
// handling when the calling thread ends (where the system does not already
// deliver it).
void PlatformModuleAttach();
void PlatformModuleDetach();
void PlatformWatchThreadExit();

// The hot-key window class of the thread settings (nothing where the system
// has no windows). PlatformRemoveHotKeyWindow unregisters the window's hot key
// and destroys it.
void PlatformRegisterHotKeyClass();
void PlatformUnregisterHotKeyClass();
void PlatformRemoveHotKeyWindow(void* window);

#endif
