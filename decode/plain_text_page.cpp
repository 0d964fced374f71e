// Plain-text pages are not rendered yet: their loads fail.
#include "decode/plain_text_page.h"

int32_t RenderPlainTextPage(const LoadRequest*, int32_t, GifStreamState*) { return FLT_ERR_FORMAT; }
