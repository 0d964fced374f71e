// The page-sequential walk: fltInfo then fltLoad for every page of a
// 1000-page animation, each description resuming where the last load ended,
// beside giflib reading the same frames in order. The note shows that the
// walk reads the file once: the bytes read over the file's size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_host.h"
#include "bench/bench_runner.h"
#include "bench/giflib_peer.h"

namespace {

struct WalkState {
    Bytes bytes;
    BenchFiles files;
    int32_t pages = 0;
    HostImage image;
    std::vector<uint8_t> bitmap;
};

std::vector<BenchRun> MakeRuns(const std::string& folder, const std::string& only, const std::string& exact) {
    std::vector<BenchRun> runs;
    std::string name = "1000 pages of 160x120";
    if (!exact.empty() ? name != exact : name.find(only) == std::string::npos) return runs;
    BenchRun run;
    run.name = name;
    auto state = std::make_shared<WalkState>();
    state->bytes = CachedFile(folder, "animation-1000-v1.gif", ThousandPageAnimation);
    state->files.put("walk.gif", state->bytes);
    state->pages = PluginPageCount(state->files, "walk.gif");
    GiflibDecodeResult peer = GiflibDecodeAll(state->bytes, state->bitmap);
    run.megabytes = peer.pixels / 1e6;
    run.peer = [state]() { GiflibDecodeAll(state->bytes, state->bitmap); };
    state->files.bytesRead = 0;
    int32_t result = PluginDecodeFile(state->files, "walk.gif", state->pages, state->image, true);
    char note[160];
    std::snprintf(note, sizeof note, "%d pages, file %.0f KiB, plug-in read %.3f times the file's bytes", peer.frames,
                  state->bytes.size() / 1024.0, static_cast<double>(state->files.bytesRead) / state->bytes.size());
    run.note = note;
    if (result != FLT_OK || state->pages != peer.frames) {
        run.note += ", plug-in failed: " + std::to_string(result);
    } else {
        run.plugin = [state]() { PluginDecodeFile(state->files, "walk.gif", state->pages, state->image, true); };
    }
    runs.push_back(run);
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Page-sequential walk (fltInfo + fltLoad for each page in order; giflib reads the frames "
                         "in order; MB/s of decoded pixels)",
                         MakeRuns);
}
