// Whole processes: `gifpage extract` (the plug-in through gifpage's file
// streams) beside giflib_extract, which does the same job with giflib
// (DGifOpenFileName, DGifSlurp, the PGM written as gifpage writes it), on each
// benchmark file: page 1 of a one-page file, every page of an animation. Each
// run writes into an emptied folder of its own; the two sides' outputs are
// compared byte for byte.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_process.h"
#include "bench/bench_runner.h"
#include "bench/giflib_peer.h"

namespace {

namespace fs = std::filesystem;

void EmptyFolder(const std::string& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
}

// The files of a folder by name with their bytes.
std::vector<std::pair<std::string, Bytes>> FolderFiles(const std::string& folder) {
    std::vector<std::pair<std::string, Bytes>> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        Bytes bytes;
        ReadWholeFile(entry.path().string(), &bytes);
        files.emplace_back(entry.path().filename().string(), std::move(bytes));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// gifpage delivers interlaced pages top to bottom: of the cases that share a
// file, the one that loads direct is left out.
bool SharesItsFileWithACollectedCase(const BenchCase& benchCase) {
    if (!benchCase.loadDirect) return false;
    for (const BenchCase& other : DecodeCases()) {
        if (&other != &benchCase && std::string(other.file) == benchCase.file && !other.loadDirect) return true;
    }
    return false;
}

std::vector<BenchRun> MakeRuns(const std::string& folder, const std::string& only, const std::string& exact) {
    std::vector<BenchRun> runs;
    std::string programs = SelfFolder();
    for (const BenchCase& extractCase : DecodeCases()) {
        std::string name = extractCase.name;
        if (!CaseWanted(name, only, exact) || SharesItsFileWithACollectedCase(extractCase)) continue;
        BenchRun run;
        run.name = name;
        Bytes bytes;
        if (!CaseBytes(extractCase, folder, &bytes)) {
            run.note = std::string("skipped: ") + extractCase.file + " is absent";
            runs.push_back(run);
            continue;
        }
        std::string input = CasePath(extractCase, folder);
        std::vector<uint8_t> bitmap;
        GiflibDecodeResult decoded = GiflibDecodeAll(bytes, bitmap);
        bool all = decoded.frames > 1;
        std::string gifpageFolder = folder + "/extract-gifpage";
        std::string giflibFolder = folder + "/extract-giflib";
        std::string pattern = all ? "/page-%d.pgm" : "/page.pgm";
        run.pluginCommand = {programs + "/gifpage", "extract", input, "-o", gifpageFolder + pattern};
        run.peerCommand = {programs + "/giflib_extract", input, "-o", giflibFolder + pattern};
        if (all) {
            run.pluginCommand.push_back("--all");
            run.peerCommand.push_back("--all");
        }
        run.pluginSetup = [gifpageFolder]() { EmptyFolder(gifpageFolder); };
        run.peerSetup = [giflibFolder]() { EmptyFolder(giflibFolder); };
        run.megabytes = decoded.pixels / 1e6;  // page 1 is every page of a one-page file
        run.fileMegabytes = bytes.size() / 1e6;

        run.pluginSetup();
        run.peerSetup();
        bool pluginOk = RunProcess(run.pluginCommand);
        bool peerOk = RunProcess(run.peerCommand);
        auto pluginFiles = FolderFiles(gifpageFolder);
        char note[160];
        std::snprintf(note, sizeof note, "%s of %d, file %.0f KiB", all ? "every page" : "page 1", decoded.frames,
                      bytes.size() / 1024.0);
        run.note = note;
        if (!pluginOk) {
            run.note += ", gifpage failed";
            run.pluginCommand.clear();
        }
        if (!peerOk) {
            run.note += ", giflib_extract failed";
            run.peerCommand.clear();
        }
        if (pluginOk && peerOk) {
            run.note += pluginFiles == FolderFiles(giflibFolder)
                            ? ", outputs identical (" + std::to_string(pluginFiles.size()) + " files)"
                            : ", OUTPUTS DIFFER";
        }
        runs.push_back(run);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "Whole processes: gifpage extract FILE -o OUT.pgm [--all] against giflib_extract (giflib "
                         "DGifOpenFileName + DGifSlurp, the same PGM files); peak memory: each process's maximum "
                         "resident set",
                         MakeRuns);
}
