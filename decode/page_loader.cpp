// The fltLoad worker. Page decoding is not built yet: every load fails after
// installing the caller's settings.
#include "frame/thread_settings.h"
#include "frame/workers.h"

int32_t LoadPage(LoadRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    return FLT_ERR_FORMAT;
}
