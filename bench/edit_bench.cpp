// In-place edits of a 50 MB animation, a page near its end: fltDeletePage, and
// fltSave inserting a page in front of it or replacing it, beside giflib
// rewriting the whole file with the same change (image data copied as it is,
// the new page coded). MB/s counts the file's size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_host.h"
#include "bench/bench_runner.h"
#include "bench/giflib_peer.h"
#include "bench/save_host.h"
#include "bench/synthetic_images.h"

namespace {

// GiflibRewrite counts pages from 1, so 115 leaves five pages behind the edited one.
const int32_t EDITED_PAGE = 115;  // of 120

// One instance serves all the cases and is kept alive by the shared pointers their lambdas hold.
// original stays unchanged, as the source from which edit.gif is restored and as giflib's input.
struct EditState {
    Bytes original;
    BenchFiles files;
    IndexedImage newPage;
    Bytes peerOut;
    int32_t pages = 0;
};

int32_t DeletePage(EditState& state) {
    DeletePageRequest request{};
    request.fileName = "edit.gif";
    request.pageNumber = EDITED_PAGE;
    request.threadSettings = state.files.settings();
    return fltDeletePage(&request);
}

// The plug-in is steered by optionFlags and EDITED_PAGE, giflib by dropPage and insertBefore,
// where 0 means none. A replacement sets both to 115: giflib codes the new page in front of the
// old one, then leaves the old one out.
struct Edit {
    const char* name;
    uint32_t optionFlags;  // 0: delete
    int32_t expectedPages;
    int32_t dropPage;
    int32_t insertBefore;
};

const Edit EDITS[] = {
    {"delete page 115 of 120", 0, 119, EDITED_PAGE, 0},
    {"insert before page 115", OPT_INSERT_PAGE, 121, 0, EDITED_PAGE},
    {"replace page 115", OPT_REPLACE_PAGE, 120, EDITED_PAGE, EDITED_PAGE},
};

std::vector<BenchRun> MakeRuns(const std::string& folder, const std::string& only, const std::string& exact) {
    std::vector<BenchRun> runs;
    std::shared_ptr<EditState> state;
    for (const Edit& edit : EDITS) {
        std::string name = edit.name;
        // A non-empty exact name overrides the substring filter. An empty only matches each name,
        // because find of an empty string returns 0.
        if (!exact.empty() ? name != exact : name.find(only) == std::string::npos) continue;
        // The file is loaded at the first case that passes the filter, so a filter matching
        // nothing costs nothing, and later cases reuse the state.
        if (state == nullptr) {
            state = std::make_shared<EditState>();
            state->original = CachedFile(folder, "animation-50mb-v2.gif", FiftyMegabyteAnimation);
            state->newPage = NoiseImage(640, 480, 5);
            state->files.put("edit.gif", state->original);
            state->pages = PluginPageCount(state->files, "edit.gif");
        }
        BenchRun run;
        run.name = name;
        run.megabytes = state->original.size() / 1e6;
        auto plugin = [state, edit]() {
            if (edit.optionFlags == 0) return DeletePage(*state);
            PluginSave save(state->files, "edit.gif", state->newPage, edit.optionFlags, EDITED_PAGE);
            return save.save();
        };
        // An edit changes edit.gif in place, so the original has to be put back first. Without
        // this a second deletion would start from 119 pages instead of 120.
        run.pluginSetup = [state]() { state->files.put("edit.gif", state->original); };
        run.peer = [state, edit]() {
            GiflibRewrite(state->original, edit.dropPage, edit.insertBefore,
                          edit.optionFlags != 0 ? &state->newPage : nullptr, &state->peerOut);
        };
        // One trial edit on a restored file supplies the return code and the page count that
        // decide whether the case can be measured.
        run.pluginSetup();
        int32_t result = plugin();
        int32_t pages = PluginPageCount(state->files, "edit.gif");
        Bytes peerBytes;
        GiflibRewrite(state->original, edit.dropPage, edit.insertBefore,
                      edit.optionFlags != 0 ? &state->newPage : nullptr, &peerBytes);
        std::vector<uint8_t> bitmap;
        GiflibDecodeResult peerCheck = GiflibDecodeAll(peerBytes, bitmap);
        char note[200];
        std::snprintf(note, sizeof note, "file %.1f MB, %d pages; after: plug-in %d pages, giflib %d pages",
                      state->original.size() / 1e6, state->pages, pages, peerCheck.frames);
        run.note = note;
        // On failure run.plugin stays unset and the note carries the code; the giflib side is
        // kept.
        if (result != FLT_OK || pages != edit.expectedPages) {
            run.note += ", plug-in failed: " + std::to_string(result);
        } else {
            run.plugin = [plugin]() { plugin(); };
        }
        runs.push_back(run);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         "In-place edits of a 50 MB animation (fltDeletePage, fltSave inserting or replacing; giflib "
                         "rewrites the file, image data copied as it is; MB/s counts the file's size)",
                         MakeRuns);
}
