// What the fltInfo tests share: a FileInfo and ReadCache pre-filled with a
// pattern, so that a field written where it must not be shows, and a byte by
// byte comparison that names the fields that differ.
#ifndef GIFFLT_TESTS_GIFREAD_INFO_CHECKS_H
#define GIFFLT_TESTS_GIFREAD_INFO_CHECKS_H

#include <gtest/gtest.h>

#include "frame/host_records.h"
#include "gifread/gif_records.h"
#include "host/pixkern/pixkern_control.h"
#include "tests/support/fake_host.h"

const uint8_t PATTERN = 0xA5;
// Host bits of infoFlags that a description must keep: none of them is one of
// the plug-in's flags.
const uint32_t HOST_INFO_FLAGS = 0x80000042;

// Every byte PATTERN, infoFlags HOST_INFO_FLAGS.
FileInfo PatternInfo();
// Frees a state the cache holds, then sets every byte of the cache PATTERN
// except what the walk reads: no state, the given flags, lastInfo (and
// requestedPage, which HostFile::describe sets).
void FillCache(HostFile& file, uint32_t cacheFlags = 0);

// The description of a page as a walk writes it over PatternInfo(): the fields
// that every description writes. Flags, loop count, screen size, background
// and palette are the test's to add.
FileInfo Described(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t imageSize, const char* compression,
                   int32_t page, uint16_t screenWidth, uint16_t screenHeight);

// Equal byte for byte; otherwise the offsets of the fields that differ.
testing::AssertionResult SameInfo(const FileInfo& actual, const FileInfo& expected);

// The parse state a walk left in the file's cache (the packed record: compare
// its parts with memcmp), and its words copied out of it.
const GifStreamState& StateRecordOf(const HostFile& file);
struct StateWords {
    int32_t plainTextPage, looping, firstPageOffset, pageOffset, dataOffset, gceOffset, firstGceOffset,
        resumeOffset;
};
StateWords StateOf(const HostFile& file);

// Nothing is held beyond startBlocks but the state the cache keeps.
void ExpectOnlyTheCachedState(const HostFile& file, int32_t startBlocks);

// The bytes that the walk read, summed over the stream log.
int32_t BytesRead(const MemoryFiles& files);

#endif
