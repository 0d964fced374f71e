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

// A cache of one value per thread, stamped with a generation: the value the
// calling thread last stored, when it stored it with this generation; null
// otherwise, and in a thread that never stored one. Reading costs no lock and
// no system call. Where the system hands out the thread slots (Windows), they
// are held from the first process attach to the last detach; outside that
// nothing is kept and reads give null.
void* PlatformCachedValue(uint32_t generation);
void PlatformCacheValue(uint32_t generation, void* value);

// The system's directory for temporary files, as GetTempPathA writes it; on
// failure the buffer is left as it was.
void PlatformTempPath(char* buffer, uint32_t length);

// Module entry hooks. Attach and detach run at the first process attach and
// the last process detach. PlatformWatchThreadExit asks for the thread-detach
// handling when the calling thread ends (where the system does not already
// deliver it); false when the thread's end would go unseen (on Linux, after
// the last detach, which also runs when the process exits while other
// threads still call in).
void PlatformModuleAttach();
void PlatformModuleDetach();
bool PlatformWatchThreadExit();

// The hot-key window class of the thread settings (nothing where the system
// has no windows). Its windows take the hot key and its callback from the
// calling thread's settings record, which settingsOfThread gives.
// PlatformRemoveHotKeyWindow unregisters the window's hot key and destroys it.
struct ThreadSettings;
typedef ThreadSettings* (*ThreadSettingsLookup)();
void PlatformRegisterHotKeyClass(ThreadSettingsLookup settingsOfThread);
void PlatformUnregisterHotKeyClass();
void PlatformRemoveHotKeyWindow(void* window);

// The text rasteriser of plain-text pages: a 1-bit drawing surface with a
// fixed-pitch font of the OEM character set (code page 437) whose characters
// fill one cell. GDI on Windows; elsewhere a bitmap font scaled to the cell.
struct TextSurface;

// A surface of width x height pixels, every bit 0, with a font for cells of
// cellWidth x cellHeight. Null when the surface or the font cannot be made;
// then nothing is held.
TextSurface* PlatformCreateTextSurface(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight);

// Draws one character with the top-left corner of its cell at x, y: the
// character's pixels become 1, the others keep what they hold.
void PlatformDrawCharacter(TextSurface* surface, int32_t x, int32_t y, uint8_t character);

// Ends the drawing and copies byteCount bytes of the surface into bits: rows
// from the top, each padded to a multiple of 16 pixels, the leftmost pixel in
// the most significant bit.
void PlatformReadTextBits(TextSurface* surface, uint8_t* bits, int32_t byteCount);

// Gives back the surface and all that it holds.
void PlatformDeleteTextSurface(TextSurface* surface);

#endif
