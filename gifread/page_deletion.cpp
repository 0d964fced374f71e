// The fltDeletePage worker: removes one page from a file in place by closing
// the gap its byte range leaves. The header, the screen descriptor and the
// global colour table stay as they are; nothing else is rewritten.
#include "frame/guards.h"
#include "frame/kernel_library.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "frame/workers.h"
#include "gifread/page_locator.h"
#include "gifread/tail_move.h"

int32_t DeletePage(DeletePageRequest* request) {
    if (!InstallSettings(request->threadSettings)) return FLT_ERR_NOMEM;
    OpenStream stream(StreamOpen(request->fileName, STREAM_MODE_READ_WRITE, STREAM_PERMIT_WRITE));
    if (stream.Failed()) return FLT_ERR_CREATE;
    KernelBlock buffer(KernAlloc(STREAM_BUFFER_BYTES));
    if (buffer.Empty()) return FLT_ERR_NOMEM;
    StreamReader reader;
    // A stream just opened stands at its start.
    StreamReaderInit(&reader, stream.Handle(), buffer.Bytes(), STREAM_BUFFER_BYTES, 0);
    PageRange page;
    if (!LocatePage(&reader, request->pageNumber, &page)) return FLT_ERR_PAGE;
    // The buffer the page was located with moves the bytes behind it.
    return MoveTail(stream.Handle(), page.last + 1, page.first, buffer.Bytes(), STREAM_BUFFER_BYTES);
}
