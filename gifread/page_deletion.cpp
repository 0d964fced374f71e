// The fltDeletePage worker. Page deletion is not built yet: every request
// fails after installing the caller's settings, with the file untouched.
#include "frame/thread_settings.h"
#include "frame/workers.h"

int32_t DeletePage(DeletePageRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    return FLT_ERR_PAGE;
}
