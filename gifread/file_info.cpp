// The fltInfo worker: describes a file and one of its pages through a stream
// that the host has opened.
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/stream_walker.h"

int32_t DescribeFile(InfoRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    if (request->fileOptions == nullptr || request->fileInfo == nullptr) return FLT_ERR_PARAM;
    return WalkStream(request, request->stream, request->fileOptions, request->fileInfo, request->readCache);
}
