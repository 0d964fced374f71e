// The fltComment worker. Comment reading is not built yet: every request
// fails after installing the caller's settings.
#include "frame/thread_settings.h"
#include "frame/workers.h"

int32_t ReadComment(CommentRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    return FLT_ERR_OPEN;
}
