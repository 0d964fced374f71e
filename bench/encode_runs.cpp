/*
 * Builds one BenchRun per wanted encoding case, saving the same decoded image through the plug-in
 * and through giflib, to memory or to disk. Each case's EncodeState owns the image, the streams,
 * the prepared save and the output names. Every case is saved once by both sides while it is
 * built, which gives the file sizes and lets giflib decode the plug-in's file for comparison with
 * the source pixels. The setup closures clear the previous output and must run before each save.
 */
#include "bench/encode_runs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/bench_host.h"
#include "bench/disk_files.h"
#include "bench/giflib_peer.h"
#include "bench/save_host.h"

namespace {

// What the runs of one image share. On disk each side writes a file of its
// own, removed before each run so that every save makes a new file; the
// process id in the names keeps counting children that run at once apart.
struct EncodeState {
    ~EncodeState() {
        // In memory pluginName is just "out.gif", and unlinking that would delete a real file of
        // that name in the working directory.
        if (store != FileStore::DISK) return;
        unlink(pluginName.c_str());
        unlink(giflibPath.c_str());
    }

    FileStore store = FileStore::MEMORY;
    IndexedImage image;
    BenchFiles memory;
    DiskFiles disk;
    std::string pluginName;
    std::string giflibPath;
    // Declared after the image and both streams, so it is destroyed before the objects it was
    // built from.
    std::unique_ptr<PluginSave> save;
    Bytes peerOut;

    bool giflibEncode() {
        if (store == FileStore::DISK) {
            return GiflibEncodeImageToFile(giflibPath, image.width, image.height, image.bitsPerPixel,
                                           image.palette.data(), image.pixels.data());
        }
        return GiflibEncodeImage(image.width, image.height, image.bitsPerPixel, image.palette.data(),
                                 image.pixels.data(), &peerOut);
    }
    void clearPluginFile() {
        // On disk the file is removed, in memory its content is replaced by no bytes; either way
        // the next save does not meet the previous output.
        if (store == FileStore::DISK) unlink(pluginName.c_str());
        else memory.put(pluginName, Bytes());
    }
    Bytes pluginFile() {
        if (store == FileStore::MEMORY) return memory.get(pluginName);
        Bytes bytes;
        ReadWholeFile(pluginName, &bytes);
        return bytes;
    }
    size_t giflibFileSize() {
        if (store == FileStore::MEMORY) return peerOut.size();
        struct stat file {};
        // A file that cannot be found reports 0 bytes, so a failed giflib save still yields a size
        // for the note.
        return stat(giflibPath.c_str(), &file) == 0 ? static_cast<size_t>(file.st_size) : 0;
    }
};

}  // namespace

std::vector<BenchRun> MakeEncodeRuns(FileStore store, const std::string& folder, const std::string& only,
                                     const std::string& exact) {
    std::vector<BenchRun> runs;
    // The encoded files go beside the generated ones, also when the first
    // case comes from the corpus and nothing has been generated yet.
    mkdir(folder.c_str(), 0755);
    for (const BenchCase& encodeCase : DecodeCases()) {
        if (!encodeCase.encode) continue;
        std::string name = encodeCase.name;
        if (!CaseWanted(name, only, exact)) continue;
        BenchRun run;
        run.name = name;
        // Shared by the closures below; the output files are removed when the last of them is
        // gone.
        auto state = std::make_shared<EncodeState>();
        state->store = store;
        Bytes bytes;
        if (!CaseBytes(encodeCase, folder, &bytes) || !GiflibFirstImage(bytes, &state->image)) {
            run.note = std::string("skipped: ") + encodeCase.file + " is absent";
            runs.push_back(run);
            continue;
        }
        const IndexedImage& image = state->image;
        // Counts one byte per pixel whatever the bit depth: 1000 x 500 gives 0.5. The cast comes
        // first so that the product is not computed in integers.
        run.megabytes = static_cast<double>(image.width) * image.height / 1e6;
        HostStreams* streams = &state->memory;
        state->pluginName = "out.gif";
        if (store == FileStore::DISK) {
            streams = &state->disk;
            std::string process = std::to_string(getpid());
            state->pluginName = folder + "/encoded-by-plugin-" + process + ".gif";
            state->giflibPath = folder + "/encoded-by-giflib-" + process + ".gif";
            run.peerSetup = [state]() { unlink(state->giflibPath.c_str()); };
        }
        state->save = std::make_unique<PluginSave>(*streams, state->pluginName, image);
        run.peer = [state]() { state->giflibEncode(); };
        run.pluginSetup = [state]() { state->clearPluginFile(); };
        // The trial save needs the same preparation as a timed one, so the setup is assigned
        // before this call.
        run.pluginSetup();
        int32_t result = state->save->save();
        // Only disk runs have a peer setup, and calling an empty std::function would throw.
        if (run.peerSetup) run.peerSetup();
        bool peerWrote = state->giflibEncode();
        size_t peerSize = state->giflibFileSize();
        char note[160];
        if (result != FLT_OK) {
            std::snprintf(note, sizeof note, "plug-in failed: %d; giflib's file %zu bytes", result, peerSize);
        } else {
            Bytes written = state->pluginFile();
            std::vector<uint8_t> decoded;
            GiflibDecodeResult check = GiflibDecodeAll(written, decoded);
            // The size test comes first and keeps std::equal within the decoded frame.
            bool same = check.ok && check.lastFrameBytes == image.pixels.size() &&
                        std::equal(image.pixels.begin(), image.pixels.end(), decoded.begin());
            std::snprintf(note, sizeof note, "files: plug-in %zu bytes, giflib %zu bytes%s%s", written.size(),
                          peerSize, same ? "" : ", PLUG-IN FILE DECODES WRONG", peerWrote ? "" : ", giflib failed");
            if (store == FileStore::DISK) run.fileMegabytes = written.size() / 1e6;
            // Set only after a successful trial save; a file that decodes wrong is flagged in the
            // note but still timed.
            run.plugin = [state]() { state->save->save(); };
        }
        run.note = note;
        runs.push_back(run);
    }
    return runs;
}
