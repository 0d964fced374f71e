// Names of the plug-in's result codes, for messages.
#ifndef GIFPAGE_RESULT_NAMES_H
#define GIFPAGE_RESULT_NAMES_H

#include <string>

#include "frame/host_records.h"

// "FLT_ERR_READ" and the like, or null for a result that is not one of the
// plug-in's own codes.
const char* ResultName(int32_t result);

// The failure of one entry point as a message: "fltLoad: FLT_ERR_LZW (-77)".
// Results that are not the plug-in's codes are named by what gives them back
// through that entry point (a host callback's result, or 0 from a save that
// found no page to place the new page at).
std::string DescribeFailure(const char* entryPoint, int32_t result);

#endif
