// The workers behind the five entry points. Each begins by installing the
// caller's thread settings again and returns the entry point's result.
#ifndef GIFFLT_WORKERS_H
#define GIFFLT_WORKERS_H

#include "frame/host_records.h"

int32_t DescribeFile(InfoRequest* request);      // fltInfo: gifread/file_info.cpp
int32_t LoadPage(LoadRequest* request);          // fltLoad: decode/page_loader.cpp
int32_t SavePage(SaveRequest* request);          // fltSave: encode/save_worker.cpp
int32_t ReadComment(CommentRequest* request);    // fltComment: gifread/comment_reader.cpp
int32_t DeletePage(DeletePageRequest* request);  // fltDeletePage: gifread/page_deletion.cpp

#endif
