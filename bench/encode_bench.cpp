// Encoding: each image's first page saved to a new file through fltSave,
// whose row callback copies the row, beside giflib's EGifPutLine; both write
// to memory. The output sizes stand beside the speeds.
#include "bench/encode_runs.h"

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Encoding (fltSave of one page to a new file, the fetch callback copies the row; giflib "
                         "EGifPutLine; both to memory, -m32 -O2)",
                         [](const std::string& folder, const std::string& only, const std::string& exact) {
                             return MakeEncodeRuns(FileStore::MEMORY, folder, only, exact);
                         });
}
