// Small, sound GIF files for tests that run every entry point on them many
// times (fault injection, threads, fuzz seeds): a few pages, a few hundred
// bytes each.
#ifndef GIFFLT_TESTS_SAMPLE_FILES_H
#define GIFFLT_TESTS_SAMPLE_FILES_H

#include "tests/support/gif_builder.h"

// Pixels 0..modulo-1 in a pattern that repeats rarely.
Bytes RampPixels(int count, int modulo);

// Three image pages with a looping extension, comments, graphic control
// extensions and a local colour table.
Bytes AnimationFile();
// A plain-text page before an interlaced image page, no global table.
Bytes TextAndInterlacedFile();

#endif
