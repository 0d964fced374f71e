// The five exported entry points and the module entry. Every entry point
// rejects a null request block, installs the caller's thread settings and
// hands the block to its worker.
#include "frame/entry_points.h"

#include "frame/host_records.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "platform/platform.h"

#if defined(_WIN32)
#define FLT_EXPORT
#else
#define FLT_EXPORT __attribute__((visibility("default")))
#endif

namespace {

volatile int32_t attachCount = 0;

// A record that was given but could not be installed must not leave the
// worker to the default callbacks: the host's handles and names would reach
// them.
template <typename Request>
int32_t RunWorker(Request* request, int32_t (*worker)(Request*)) {
    if (request == nullptr) return FLT_ERR_PARAM;
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    return worker(request);
}

}  // namespace

int32_t ModuleAttachCount() { return attachCount; }

extern "C" {

FLT_EXPORT int32_t FLT_CALL fltInfo(InfoRequest* request) { return RunWorker(request, DescribeFile); }
FLT_EXPORT int32_t FLT_CALL fltLoad(LoadRequest* request) { return RunWorker(request, LoadPage); }
FLT_EXPORT int32_t FLT_CALL fltSave(SaveRequest* request) { return RunWorker(request, SavePage); }
FLT_EXPORT int32_t FLT_CALL fltComment(CommentRequest* request) { return RunWorker(request, ReadComment); }
FLT_EXPORT int32_t FLT_CALL fltDeletePage(DeletePageRequest* request) { return RunWorker(request, DeletePage); }

FLT_EXPORT int32_t FLT_CALL DllMain(void*, uint32_t reason, void* reserved) {
    switch (reason) {
        case MODULE_PROCESS_ATTACH:
            if (PlatformAtomicIncrement(&attachCount) == 1) PlatformModuleAttach();
            break;
        case MODULE_THREAD_DETACH:
            ReleaseThreadSettings(RELEASE_CALLING_THREAD);
            break;
        case MODULE_PROCESS_DETACH:
            if (attachCount <= 0) break;
            if (PlatformAtomicDecrement(&attachCount) == 0) {
                // First, so that no thread that still calls in gets a record
                // after the release.
                PlatformModuleDetach();
                // A non-null reserved argument means the process is ending: its
                // other threads are gone, perhaps killed inside a spin lock, so
                // taking a lock could spin for ever and nothing needs freeing.
                if (reserved == nullptr) ReleaseThreadSettings(RELEASE_ALL_THREADS);
            }
            break;
        default:
            break;
    }
    return 1;
}

}  // extern "C"
