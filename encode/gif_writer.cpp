// The fltSave worker. Page encoding is not built yet: every save fails after
// installing the caller's settings, before any callback or file is touched.
#include "frame/thread_settings.h"
#include "frame/workers.h"

int32_t SavePage(SaveRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    return FLT_ERR_BPP;
}
