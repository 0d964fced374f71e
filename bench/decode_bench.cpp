// Decoding: every page of each file through fltInfo and fltLoad into a host
// bitmap, beside giflib's DGifGetLine into a bitmap, from the same bytes in
// memory.
#include "bench/decode_runs.h"

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Decoding (fltInfo + fltLoad per page, the row callback copies into a bitmap; giflib "
                         "DGifGetLine into a bitmap; both from memory, -m32 -O2)",
                         [](const std::string& folder, const std::string& only, const std::string& exact) {
                             return MakeDecodeRuns(FileStore::MEMORY, folder, only, exact);
                         });
}
