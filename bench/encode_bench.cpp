// Encoding: each image's first page saved to a new file through fltSave,
// whose row callback copies the row, beside giflib's EGifPutLine; both write
// to memory. The output sizes stand beside the speeds.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_host.h"
#include "bench/bench_runner.h"
#include "bench/giflib_peer.h"
#include "bench/save_host.h"

namespace {

// save keeps a reference to image, so both live in the same shared state. Members are destroyed in
// reverse order, which means save goes before the files and the image it was built on.
struct EncodeState {
    IndexedImage image;
    BenchFiles files;
    std::unique_ptr<PluginSave> save;
    Bytes peerOut;
};

std::vector<BenchRun> MakeRuns(const std::string& folder, const std::string& only, const std::string& exact) {
    std::vector<BenchRun> runs;
    for (const BenchCase& encodeCase : DecodeCases()) {
        if (!encodeCase.encode) continue;
        std::string name = encodeCase.name;
        if (!exact.empty() ? name != exact : name.find(only) == std::string::npos) continue;
        BenchRun run;
        run.name = name;
        auto state = std::make_shared<EncodeState>();
        Bytes bytes;
        // The short circuit matters: giflib parses the bytes only when CaseBytes has delivered
        // them. A skipped case is still listed, with a note and no callables.
        if (!CaseBytes(encodeCase, folder, &bytes) || !GiflibFirstImage(bytes, &state->image)) {
            run.note = std::string("skipped: ") + encodeCase.file + " is absent";
            runs.push_back(run);
            continue;
        }
        const IndexedImage& image = state->image;
        // One byte per pixel is counted whatever the bit depth, so a 640 x 480 image is 0.3072 MB.
        run.megabytes = static_cast<double>(image.width) * image.height / 1e6;
        // This has to follow GiflibFirstImage, because the constructor copies the image's size and
        // palette at once.
        state->save = std::make_unique<PluginSave>(state->files, "out.gif", image);
        run.peer = [state]() {
            const IndexedImage& image = state->image;
            GiflibEncodeImage(image.width, image.height, image.bitsPerPixel, image.palette.data(), image.pixels.data(),
                              &state->peerOut);
        };
        // Each measured save should begin with an empty out.gif, not with the previous result.
        run.pluginSetup = [state]() { state->files.put("out.gif", Bytes()); };
        run.pluginSetup();
        int32_t result = state->save->save();
        Bytes peerBytes;
        GiflibEncodeImage(image.width, image.height, image.bitsPerPixel, image.palette.data(), image.pixels.data(),
                          &peerBytes);
        char note[160];
        if (result != FLT_OK) {
            std::snprintf(note, sizeof note, "plug-in failed: %d; giflib's file %zu bytes", result, peerBytes.size());
        } else {
            const Bytes& written = state->files.get("out.gif");
            std::vector<uint8_t> decoded;
            GiflibDecodeResult check = GiflibDecodeAll(written, decoded);
            // The byte count is compared first so that std::equal cannot run past the decoded
            // pixels. lastFrameBytes is used because the bitmap's own size may exceed the frame.
            bool same = check.ok && check.lastFrameBytes == image.pixels.size() &&
                        std::equal(image.pixels.begin(), image.pixels.end(), decoded.begin());
            std::snprintf(note, sizeof note, "files: plug-in %zu bytes, giflib %zu bytes%s", written.size(),
                          peerBytes.size(), same ? "" : ", PLUG-IN FILE DECODES WRONG");
            // A save that returned FLT_OK is still measured when its pixels differ; the note then
            // says so.
            run.plugin = [state]() { state->save->save(); };
        }
        run.note = note;
        runs.push_back(run);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Encoding (fltSave of one page to a new file, the fetch callback copies the row; giflib "
                         "EGifPutLine; both to memory, -m32 -O2)",
                         MakeRuns);
}
