// The fltDeletePage worker: removes one page from a file in place by closing
// the gap its byte range leaves. The header, the screen descriptor and the
// global colour table stay as they are; nothing else is rewritten.
#include "frame/guards.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/page_locator.h"
#include "gifread/tail_move.h"

int32_t DeletePage(DeletePageRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    OpenStream stream(StreamOpen(request->fileName, STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE));
    if (stream.Failed()) return FLT_ERR_CREATE;
    int32_t first = 0;
    int32_t last = 0;
    if (LocatePage(request, stream.Handle(), request->pageNumber, &first, &last) != 1) return FLT_ERR_PAGE;
    return MoveTail(stream.Handle(), last + 1, first);
}
