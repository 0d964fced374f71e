// The plug-in's result codes as a set, for checks that a call returned one of
// them and nothing else.
#ifndef GIFFLT_TESTS_RESULT_CODES_H
#define GIFFLT_TESTS_RESULT_CODES_H

#include <cstdint>

bool IsResultCode(int32_t result);

#endif
