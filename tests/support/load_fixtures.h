// GIF files and checks shared by the loading tests.
#ifndef GIFFLT_TESTS_SUPPORT_LOAD_FIXTURES_H
#define GIFFLT_TESTS_SUPPORT_LOAD_FIXTURES_H

#include <cstdint>
#include <vector>

#include "gifread/gif_records.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"

// width x height indices below modulo, top row first, every row different.
Bytes PatternPixels(int width, int height, int modulo);

// Row r of pixels laid out top to bottom.
Bytes PixelRow(const Bytes& pixels, int width, int r);

// A file of one image page with a 256-entry global table; the pixels are
// given top to bottom and stored interlaced when asked.
Bytes OnePageFile(int width, int height, const Bytes& pixels, bool interlaced = false, int minCodeSize = 8);

// The resumeOffset of the parse state that the file's cache holds (a packed
// field, copied out), or -1 without a state.
int32_t ResumeOffset(const HostFile& file);

// The kernel blocks live now, counted once the calling thread has the
// settings record that the plug-in makes at a thread's first call and keeps
// for the thread's life.
int32_t LiveBlocksBeforeLoading();

// The first width bytes of each delivered row, in delivery order.
std::vector<Bytes> DeliveredPixels(const PageLoad& load, int width);

#endif
