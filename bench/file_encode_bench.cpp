// Encoding to real files: each image's first page saved to a new file on disk
// through fltSave and the kernel's default file streams (one system call a
// stream call), beside giflib's EGifOpenFileName (stdio) and EGifPutLine.
// Each run writes a new file: the last one is removed, untimed, before it.
#include "bench/encode_runs.h"

int main(int argc, char** argv) {
    return RunBenchmarks(
        argc, argv,
        "Encoding to files on disk (fltSave of one page to a new file through the kernel's default "
        "file streams, the fetch callback copies the row; giflib EGifOpenFileName + EGifPutLine; "
        "-m32 -O2)",
        [](const std::string& folder, const std::string& only, const std::string& exact) {
            return MakeEncodeRuns(FileStore::DISK, folder, only, exact);
        });
}
