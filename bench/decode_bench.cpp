// Decoding: every page of each file through fltInfo and fltLoad into a host
// bitmap, beside giflib's DGifGetLine into a bitmap, from the same bytes in
// memory.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_host.h"
#include "bench/bench_runner.h"
#include "bench/giflib_peer.h"

namespace {

// What the runs of one file share.
struct DecodeState {
    // What giflib decodes; the plug-in reads a copy of it stored in files as bench.gif.
    Bytes bytes;
    BenchFiles files;
    int32_t pages = 0;
    // Shared by all plug-in runs of the case, so after the first decode the host bitmap need not
    // grow during a timed run.
    HostImage image;
    std::vector<uint8_t> bitmap;
};

// The plug-in's last page, loaded to one index a byte, against giflib's.
bool SamePixels(DecodeState& state) {
    PluginFile file(state.files, "bench.gif");
    HostImage image;
    // All pages are loaded in order, but each overwrites the one before, so only the last is
    // compared.
    for (int32_t page = 1; page <= state.pages; ++page) {
        if (file.describe(page) != FLT_OK) return false;
        FileInfo& info = const_cast<FileInfo&>(file.info());
        int32_t bits = info.bitsPerPixel;
        // Asking for 8 bits makes load shape and fill a bitmap with one byte a pixel, so 1-bit and
        // 4-bit pages can be compared directly. The cast is valid because the object behind the
        // reference is not const. The depth is restored since the read cache points to this same
        // record and the next describe would meet the changed value.
        info.bitsPerPixel = 8;
        int32_t result = file.load(image, true);
        info.bitsPerPixel = bits;
        if (result != FLT_OK) return false;
    }
    std::vector<uint8_t> peer;
    GiflibDecodeResult expected = GiflibDecodeAll(state.bytes, peer);
    std::vector<uint8_t> unpadded;
    for (int32_t y = 0; y < image.descriptor.height; ++y) {
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.descriptor.bytesPerLine;
        // Drops the padding at the end of each row: with 8 bytes a line and a width of 5, only the
        // first 5 are kept.
        unpadded.insert(unpadded.end(), row, row + image.descriptor.width);
    }
    // std::equal reads as many bytes from peer as unpadded holds, so the lengths are compared
    // first.
    return expected.ok && unpadded.size() == expected.lastFrameBytes &&
           std::equal(unpadded.begin(), unpadded.end(), peer.begin());
}

std::vector<BenchRun> MakeRuns(const std::string& folder, const std::string& only, const std::string& exact) {
    std::vector<BenchRun> runs;
    for (const BenchCase& decodeCase : DecodeCases()) {
        std::string name = decodeCase.name;
        // An exact name takes precedence over the substring; an empty substring is found at
        // position 0 of every name and so selects all cases.
        if (!exact.empty() ? name != exact : name.find(only) == std::string::npos) continue;
        BenchRun run;
        run.name = name;
        // The operations run after this function has returned, so they share ownership of the
        // state. It also has to stay at one address, since the settings inside files point back to
        // it.
        auto state = std::make_shared<DecodeState>();
        if (!CaseBytes(decodeCase, folder, &state->bytes)) {
            // With neither side set, the case still gets a row, showing dashes and this note.
            run.note = std::string("skipped: ") + decodeCase.file + " is absent";
            runs.push_back(run);
            continue;
        }
        state->files.put("bench.gif", state->bytes);
        GiflibDecodeResult peer = GiflibDecodeAll(state->bytes, state->bitmap);
        state->pages = PluginPageCount(state->files, "bench.gif");
        run.megabytes = peer.pixels / 1e6;
        char note[96];
        std::snprintf(note, sizeof note, "%d page(s), file %.0f KiB", peer.frames, state->bytes.size() / 1024.0);
        run.note = note;
        bool loadDirect = decodeCase.loadDirect;
        run.peer = [state]() { GiflibDecodeAll(state->bytes, state->bitmap); };
        // A trial decode decides whether the plug-in side is offered at all. The page count is
        // checked against giflib's too, because a count of 0 would decode nothing and still
        // succeed. On failure giflib is timed alone, and the note gives the decode result even if
        // only the counts differed.
        int32_t result = PluginDecodeFile(state->files, "bench.gif", state->pages, state->image, loadDirect);
        if (result != FLT_OK || state->pages != peer.frames) {
            run.note += ", plug-in failed: " + std::to_string(result);
        } else {
            // A callgrind child has an exact name and skips the comparison, which the parent has
            // already made and which would only slow it. A difference is noted in the row, but the
            // plug-in is still timed.
            if (exact.empty() && !SamePixels(*state)) run.note += ", PIXELS DIFFER FROM GIFLIB";
            run.plugin = [state, loadDirect]() {
                PluginDecodeFile(state->files, "bench.gif", state->pages, state->image, loadDirect);
            };
        }
        runs.push_back(run);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Decoding (fltInfo + fltLoad per page, the row callback copies into a bitmap; giflib "
                         "DGifGetLine into a bitmap; both from memory, -m32 -O2)",
                         MakeRuns);
}
