#include "host/gifpage/result_names.h"

#include <cstring>

const char* ResultName(int32_t result) {
    switch (result) {
        case FLT_OK:
            return "FLT_OK";
        case FLT_ERR_NOMEM:
            return "FLT_ERR_NOMEM";
        case FLT_ERR_WRITE:
            return "FLT_ERR_WRITE";
        case FLT_ERR_READ:
            return "FLT_ERR_READ";
        case FLT_ERR_FORMAT:
            return "FLT_ERR_FORMAT";
        case FLT_ERR_OPEN:
            return "FLT_ERR_OPEN";
        case FLT_ERR_PARAM:
            return "FLT_ERR_PARAM";
        case FLT_ERR_CREATE:
            return "FLT_ERR_CREATE";
        case FLT_ERR_BPP:
            return "FLT_ERR_BPP";
        case FLT_ERR_LZW:
            return "FLT_ERR_LZW";
        case FLT_ERR_PAGE:
            return "FLT_ERR_PAGE";
        default:
            return nullptr;
    }
}

namespace {

// Expects a value that ResultName did not recognise. A save callback's own result can come back
// through fltSave, so 0 is told apart from the rest there.
const char* ForeignResultName(const char* entryPoint, int32_t result) {
    if (std::strcmp(entryPoint, "fltSave") == 0) {
        return result == 0 ? "no page to place the new page at" : "result of a save callback";
    }
    if (std::strcmp(entryPoint, "fltLoad") == 0) return "result of the bitmap storage or the row callback";
    return "not a result code of the plug-in";
}

}  // namespace

// Keeps the number beside the words, as in "fltSave: no page to place the new page at (0)".
std::string DescribeFailure(const char* entryPoint, int32_t result) {
    const char* name = ResultName(result);
    if (name == nullptr) name = ForeignResultName(entryPoint, result);
    return std::string(entryPoint) + ": " + name + " (" + std::to_string(result) + ")";
}
