// The fltInfo worker: describes a file and one of its pages through a stream
// that the host has opened.
#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/stream_walker.h"

int32_t DescribeFile(InfoRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    if (request->fileOptions == nullptr || request->fileInfo == nullptr) return FLT_ERR_PARAM;
    KernelBlock buffer(KernAlloc(STREAM_BUFFER_BYTES));
    if (buffer.Empty()) {
        // As every failure of a walk: the next call parses afresh.
        ForgetCachedState(request->readCache);
        return FLT_ERR_NOMEM;
    }
    StreamReader reader;
    StreamReaderInit(&reader, request->stream, buffer.Bytes(), STREAM_BUFFER_BYTES);
    return WalkStream(&reader, request->fileOptions, request->fileInfo, request->readCache);
}
