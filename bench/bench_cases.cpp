/*
 * Builds the GIF files that the benchmarks decode and selects cases by name. Each generator makes
 * images and hands them to a GIF writer, and DecodeCases pairs a generator with a display name, a
 * file name and flags. A null generator marks a file read straight from the corpus. CaseBytes
 * reads or makes a case's file and CasePath tells where it lies, so both have to branch on the
 * generator in the same way.
 */
#include "bench/bench_cases.h"

#include <algorithm>

#include "bench/bench_table.h"
#include "bench/gif_writing.h"
#include "bench/synthetic_images.h"

namespace {

Bytes Photo1M() { return WriteGifWithGiflib({PhotoLikeImage(1152, 896, 8)}); }
Bytes Photo4M() { return WriteGifWithGiflib({PhotoLikeImage(2048, 2048, 8)}); }
Bytes Noise4M() { return WriteGifWithGiflib({NoiseImage(2048, 2048, 99)}); }
Bytes Gradient4M() { return WriteGifWithGiflib({GradientImage(2048, 2048)}); }
Bytes Flat4M() { return WriteGifWithGiflib({FlatAreasImage(2048, 2048)}); }
Bytes Photo4Bit() { return WriteGifWithGiflib({PhotoLikeImage(1152, 896, 4)}); }
Bytes Photo1Bit() { return WriteGifWithGiflib({PhotoLikeImage(1152, 896, 1)}); }
Bytes Interlaced1M() { return WriteGifWithGiflib({PhotoLikeImage(1152, 896, 8)}, true); }
Bytes ClearCodes1M() { return WriteGifClearingOften(PhotoLikeImage(1152, 896, 8)); }

// Frames of width x height panning across one dithered scene, or noise.
std::vector<IndexedImage> PanningFrames(int frames, int width, int height, int step) {
    // The canvas has room for the whole pan, so no frame needs clipping. For Animation300 it is
    // 640 + 300 * 2 = 1240 wide and 480 + 300 * 2 / 2 = 780 high; the last frame, f = 299, covers
    // columns 598 to 1237 and rows 299 to 778.
    IndexedImage canvas = PhotoLikeImage(width + frames * step, height + frames * step / 2, 8);
    std::vector<IndexedImage> pages;
    for (int f = 0; f < frames; ++f) {
        IndexedImage page;
        page.width = width;
        page.height = height;
        page.palette = canvas.palette;
        page.pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            // The view moves `step` columns a frame and half as many rows. With step 1 the integer
            // division moves it down on every second frame: f = 1 still starts at row 0, f = 2 at
            // row 1.
            const uint8_t* from = canvas.pixels.data() + static_cast<size_t>(y + f * step / 2) * canvas.width + f * step;
            std::copy(from, from + width, page.pixels.begin() + static_cast<size_t>(y) * width);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

Bytes Animation300() { return WriteGifWithGiflib(PanningFrames(300, 640, 480, 2)); }
// Many small pages, where what a page costs besides its pixels shows: like
// gifplayer-muybridge (hundreds of frames under 200 x 200) and muybridge
// (15 frames of 30 x 20).
Bytes SmallPages380() { return WriteGifWithGiflib(PanningFrames(380, 192, 144, 1)); }
Bytes TinyPages15() { return WriteGifWithGiflib(PanningFrames(15, 30, 20, 1)); }

}  // namespace

Bytes ThousandPageAnimation() { return WriteGifWithGiflib(PanningFrames(1000, 160, 120, 1)); }

// 120 pages of 640 x 480 noise: about 50 MB.
Bytes FiftyMegabyteAnimation() {
    std::vector<IndexedImage> pages;
    for (int f = 0; f < 120; ++f) pages.push_back(NoiseImage(640, 480, 1000 + f));
    return WriteGifWithGiflib(pages);
}

const std::vector<BenchCase>& DecodeCases() {
    // Built on the first call and kept, so the returned reference stays valid. CachedFile reuses a
    // file by its name alone: a changed generator needs a new file name here, or the old bytes are
    // decoded again. The two interlaced cases share one file and differ in loadDirect.
    static const std::vector<BenchCase> cases = {
        {"harvesters (corpus)", GIFFLT_CORPUS_DIR "/harvesters.gif", nullptr, true, true, nullptr},
        {"photo 1 Mpx 8-bit", "photo-1m-v1.gif", Photo1M, true, true, nullptr},
        {"photo 4 Mpx 8-bit", "photo-4m-v1.gif", Photo4M, true, true, nullptr},
        {"noise 4 Mpx 8-bit", "noise-4m-v1.gif", Noise4M, true, true, nullptr},
        {"gradient 4 Mpx", "gradient-4m-v1.gif", Gradient4M, true, true, nullptr},
        {"flat areas 4 Mpx", "flat-4m-v1.gif", Flat4M, true, true, nullptr},
        {"photo 1 Mpx 4-bit", "photo-4bit-v1.gif", Photo4Bit, true, true, nullptr},
        {"photo 1 Mpx 1-bit", "photo-1bit-v1.gif", Photo1Bit, true, true, nullptr},
        {"interlaced, direct", "interlaced-1m-v1.gif", Interlaced1M, true, false, nullptr},
        {"interlaced, collected", "interlaced-1m-v1.gif", Interlaced1M, false, false, nullptr},
        {"animation 300 x 640x480", "animation-300-v1.gif", Animation300, true, false, nullptr},
        {"clear codes 1 Mpx", "clear-codes-1m-v1.gif", ClearCodes1M, true, false, nullptr},
        {"380 pages of 192x144", "small-pages-380-v1.gif", SmallPages380, true, false,
         "Wuffs 0.4 on gifplayer-muybridge (380 frames): 5.9x giflib"},
        {"15 pages of 30x20", "tiny-pages-15-v1.gif", TinyPages15, true, false,
         "Wuffs 0.4 on muybridge (15 frames of 30x20): 2.6x giflib"},
    };
    return cases;
}

bool CaseBytes(const BenchCase& benchCase, const std::string& folder, Bytes* bytes) {
    if (benchCase.make != nullptr) {
        *bytes = CachedFile(folder, benchCase.file, benchCase.make);
        return true;
    }
    return ReadWholeFile(benchCase.file, bytes);
}

std::string CasePath(const BenchCase& benchCase, const std::string& folder) {
    return benchCase.make == nullptr ? benchCase.file : folder + "/" + benchCase.file;
}

bool CaseWanted(const std::string& name, const std::string& only, const std::string& exact) {
    // An exact name overrides the substring test. An empty `only` is found at position 0 of any
    // name and so selects every case; "interlaced" selects both interlaced cases.
    return !exact.empty() ? name == exact : name.find(only) != std::string::npos;
}
