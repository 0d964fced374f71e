// Decoding real files: every page of each file through fltInfo and fltLoad
// into a host bitmap, the plug-in reading through the kernel's default file
// streams (one system call a stream call), beside giflib's DGifOpenFileName
// (stdio) and DGifGetLine. The files are on disk, in the page cache after the
// first run.
#include "bench/decode_runs.h"

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Decoding files on disk (fltInfo + fltLoad per page through the kernel's default file "
                         "streams, the row callback copies into a bitmap; giflib DGifOpenFileName + DGifGetLine "
                         "into a bitmap; -m32 -O2; page cache warm)",
                         [](const std::string& folder, const std::string& only, const std::string& exact) {
                             return MakeDecodeRuns(FileStore::DISK, folder, only, exact);
                         });
}
