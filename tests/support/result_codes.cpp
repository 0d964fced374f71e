/*
 * Checks a value against a fixed list of codes, so a code added elsewhere is accepted only once it
 * has a case here.
 */
#include "tests/support/result_codes.h"

#include "frame/host_records.h"

bool IsResultCode(int32_t result) {
    switch (result) {
        case FLT_OK:
        case FLT_ERR_NOMEM:
        case FLT_ERR_WRITE:
        case FLT_ERR_READ:
        case FLT_ERR_FORMAT:
        case FLT_ERR_OPEN:
        case FLT_ERR_PARAM:
        case FLT_ERR_CREATE:
        case FLT_ERR_BPP:
        case FLT_ERR_LZW:
        case FLT_ERR_PAGE:
            return true;
        default:
            return false;
    }
}
