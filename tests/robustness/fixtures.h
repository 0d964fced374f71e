// The small files that the robustness tests run every entry point on: a few
// pages, a few hundred bytes each, so that failing every call in turn stays
// quick.
#ifndef GIFFLT_TESTS_ROBUSTNESS_FIXTURES_H
#define GIFFLT_TESTS_ROBUSTNESS_FIXTURES_H

#include "tests/support/gif_builder.h"

// Three image pages with a looping extension, comments, graphic control
// extensions and a local colour table.
Bytes AnimationFile();
// A plain-text page before an interlaced image page, no global table.
Bytes TextAndInterlacedFile();

// Reports the failure points a test reached, in the test's output.
struct FaultTally;
void ReportTally(const char* entryPoint, const FaultTally& tally, int cases);

#endif
