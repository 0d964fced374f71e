// Plain-text pages: a plain-text extension rendered as a 1-bit picture of its
// text and delivered row by row like an image page.
#ifndef GIFFLT_PLAIN_TEXT_PAGE_H
#define GIFFLT_PLAIN_TEXT_PAGE_H

#include "frame/host_records.h"
#include "frame/stream_reader.h"
#include "gifread/gif_records.h"

// Continues a load once the page loader has applied the graphic control
// extension, the palette, the position and the fixed bitmap fields. The
// reader stands at the state's dataOffset, the first text sub-block. Returns
// the load's result; the caller closes the stream.
int32_t RenderPlainTextPage(const LoadRequest* request, StreamReader* reader, GifStreamState* state);

#endif
