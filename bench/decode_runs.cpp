/*
 * Builds one BenchRun per wanted decoding case, with closures that decode the same file through
 * the plug-in and through giflib. Each case gets a DecodeState that holds its bytes, streams and
 * output buffers. Both sides decode once while the run is being built, which supplies the page
 * count, the pixel count and the note. The plug-in's closure is set only when that trial succeeds
 * and its page count agrees with giflib's.
 */
#include "bench/decode_runs.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/bench_cases.h"
#include "bench/bench_host.h"
#include "bench/disk_files.h"
#include "bench/giflib_peer.h"

namespace {

// What the runs of one file share. The plug-in opens `name` through
// `streams`: a name of the memory files, or the file's path.
struct DecodeState {
    FileStore store = FileStore::MEMORY;
    Bytes bytes;
    std::string path;
    BenchFiles memory;
    DiskFiles disk;
    HostStreams* streams = nullptr;
    std::string name;
    int32_t pages = 0;
    HostImage image;
    std::vector<uint8_t> bitmap;

    GiflibDecodeResult giflibDecode() {
        return store == FileStore::DISK ? GiflibDecodeFileName(path, bitmap) : GiflibDecodeAll(bytes, bitmap);
    }
};

// The plug-in's last page, loaded to one index a byte, against giflib's.
bool SamePixels(DecodeState& state) {
    // All pages go into the same image, so after the loop it holds the last one, the frame
    // giflib's result is compared on.
    PluginFile file(*state.streams, state.name);
    HostImage image;
    for (int32_t page = 1; page <= state.pages; ++page) {
        if (file.describe(page) != FLT_OK) return false;
        FileInfo& info = const_cast<FileInfo&>(file.info());
        int32_t bits = info.bitsPerPixel;
        // The depth is overridden for this load only, so that pixels arrive as one byte each like
        // giflib's. The file's own value is put back before the result is tested, hence also after
        // a failed load.
        info.bitsPerPixel = 8;
        int32_t result = file.load(image, true);
        info.bitsPerPixel = bits;
        if (result != FLT_OK) return false;
    }
    std::vector<uint8_t> peer;
    GiflibDecodeResult expected = GiflibDecodeAll(state.bytes, peer);
    std::vector<uint8_t> unpadded;
    for (int32_t y = 0; y < image.descriptor.height; ++y) {
        // Rows in the bitmap may be padded, giflib's are packed. With a width of 5 and 8 bytes per
        // line, bytes 0 to 4 and 8 to 12 are kept.
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.descriptor.bytesPerLine;
        unpadded.insert(unpadded.end(), row, row + image.descriptor.width);
    }
    // The sizes are compared first, so std::equal does not run past the end of giflib's frame.
    return expected.ok && unpadded.size() == expected.lastFrameBytes &&
           std::equal(unpadded.begin(), unpadded.end(), peer.begin());
}

}  // namespace

std::vector<BenchRun> MakeDecodeRuns(FileStore store, const std::string& folder, const std::string& only,
                                     const std::string& exact) {
    std::vector<BenchRun> runs;
    for (const BenchCase& decodeCase : DecodeCases()) {
        std::string name = decodeCase.name;
        if (!CaseWanted(name, only, exact)) continue;
        BenchRun run;
        run.name = name;
        // The closures outlive this iteration and share the state through the pointer; `streams`
        // points into the state itself, so the state must not be copied or moved.
        auto state = std::make_shared<DecodeState>();
        state->store = store;
        if (!CaseBytes(decodeCase, folder, &state->bytes)) {
            run.note = std::string("skipped: ") + decodeCase.file + " is absent";
            runs.push_back(run);
            continue;
        }
        if (store == FileStore::DISK) {
            state->path = CasePath(decodeCase, folder);
            state->streams = &state->disk;
            state->name = state->path;
            // Set for disk runs only; in memory it stays 0, which marks stream calls as not
            // counted.
            run.fileMegabytes = state->bytes.size() / 1e6;
        } else {
            state->memory.put("bench.gif", state->bytes);
            state->streams = &state->memory;
            state->name = "bench.gif";
        }
        GiflibDecodeResult peer = state->giflibDecode();
        state->pages = PluginPageCount(*state->streams, state->name);
        // giflib's pixel count is the work figure for both sides: one 640 x 480 frame is 0.3072.
        run.megabytes = peer.pixels / 1e6;
        char note[96];
        std::snprintf(note, sizeof note, "%d page(s), file %.0f KiB", peer.frames, state->bytes.size() / 1024.0);
        run.note = note;
        if (store == FileStore::MEMORY && decodeCase.reference != nullptr) {
            run.note += std::string("; ") + decodeCase.reference;
        }
        bool loadDirect = decodeCase.loadDirect;
        run.peer = [state]() { state->giflibDecode(); };
        int32_t result = PluginDecodeFile(*state->streams, state->name, state->pages, state->image, loadDirect);
        if (!peer.ok) run.note += ", giflib failed";
        // A decode that succeeds but finds a different number of pages is rejected too, since the
        // two sides would not be doing the same work. The plug-in's function then stays empty,
        // which TimePair takes as a side that cannot run.
        if (result != FLT_OK || state->pages != peer.frames) {
            run.note += ", plug-in failed: " + std::to_string(result);
        } else {
            // The check decodes all pages again on both sides, so it is left out when one exact
            // case is asked for.
            if (exact.empty() && !SamePixels(*state)) run.note += ", PIXELS DIFFER FROM GIFLIB";
            run.plugin = [state, loadDirect]() {
                PluginDecodeFile(*state->streams, state->name, state->pages, state->image, loadDirect);
            };
        }
        runs.push_back(run);
    }
    return runs;
}
