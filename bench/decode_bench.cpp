// Decoding: every page of each file through fltInfo and fltLoad into a host
// bitmap, beside giflib's DGifGetLine into a bitmap, from the same bytes in
// memory.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_table.h"
#include "bench/bench_timing.h"
#include "bench/gif_writing.h"
#include "bench/giflib_peer.h"
#include "bench/heap_accounting.h"
#include "bench/synthetic_images.h"
#include "frame/kernel_library.h"
#include "host/pixkern/pixkern_control.h"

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

// 300 frames of 640 x 480 panning across one dithered scene.
Bytes Animation300() {
    const int frames = 300, width = 640, height = 480;
    IndexedImage canvas = PhotoLikeImage(width + frames * 2, height + frames, 8);
    std::vector<IndexedImage> pages;
    for (int f = 0; f < frames; ++f) {
        IndexedImage page;
        page.width = width;
        page.height = height;
        page.palette = canvas.palette;
        page.pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = canvas.pixels.data() + static_cast<size_t>(y + f) * canvas.width + f * 2;
            std::copy(from, from + width, page.pixels.begin() + static_cast<size_t>(y) * width);
        }
        pages.push_back(std::move(page));
    }
    return WriteGifWithGiflib(pages);
}

struct DecodeCase {
    const char* name;
    const char* file;    // in the generated folder, or the corpus path
    Bytes (*make)();     // null: a corpus file
    bool loadDirect;
};

const DecodeCase CASES[] = {
    {"harvesters (corpus)", GIFFLT_CORPUS_DIR "/harvesters.gif", nullptr, true},
    {"photo 1 Mpx 8-bit", "photo-1m-v1.gif", Photo1M, true},
    {"photo 4 Mpx 8-bit", "photo-4m-v1.gif", Photo4M, true},
    {"noise 4 Mpx 8-bit", "noise-4m-v1.gif", Noise4M, true},
    {"gradient 4 Mpx", "gradient-4m-v1.gif", Gradient4M, true},
    {"flat areas 4 Mpx", "flat-4m-v1.gif", Flat4M, true},
    {"photo 1 Mpx 4-bit", "photo-4bit-v1.gif", Photo4Bit, true},
    {"photo 1 Mpx 1-bit", "photo-1bit-v1.gif", Photo1Bit, true},
    {"interlaced, direct", "interlaced-1m-v1.gif", Interlaced1M, true},
    {"interlaced, collected", "interlaced-1m-v1.gif", Interlaced1M, false},
    {"animation 300 x 640x480", "animation-300-v1.gif", Animation300, true},
    {"clear codes 1 Mpx", "clear-codes-1m-v1.gif", ClearCodes1M, true},
};

// A loaded case: the file's bytes under one name in the host's files.
struct Loaded {
    const DecodeCase* decodeCase;
    Bytes bytes;
    int32_t pages = 0;
};

bool LoadCase(const DecodeCase& decodeCase, const BenchOptions& options, Loaded* loaded) {
    loaded->decodeCase = &decodeCase;
    if (decodeCase.make == nullptr) {
        std::FILE* in = std::fopen(decodeCase.file, "rb");
        if (in == nullptr) return false;
        int c;
        while ((c = std::fgetc(in)) != EOF) loaded->bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(in);
        return true;
    }
    loaded->bytes = CachedFile(options.folder, decodeCase.file, decodeCase.make);
    return true;
}

// Every page in order, as a host shows an animation: describe, then load.
int32_t PluginDecodeAll(BenchFiles& files, int32_t pages, HostImage& image, bool loadDirect) {
    PluginFile file(files, "bench.gif");
    for (int32_t page = 1; page <= pages; ++page) {
        int32_t result = file.describe(page);
        if (result != FLT_OK) return result;
        result = file.load(image, loadDirect);
        if (result != FLT_OK) return result;
    }
    return FLT_OK;
}

// The plug-in's last page, unpacked to one index a byte, against giflib's.
bool SamePixels(BenchFiles& files, int32_t pages, const Bytes& bytes) {
    PluginFile file(files, "bench.gif");
    HostImage image;
    for (int32_t page = 1; page <= pages; ++page) {
        if (file.describe(page) != FLT_OK) return false;
        image.shape(file.info().width, file.info().height, 8);
        image.descriptor.bitsPerPixel = 8;
        FileInfo& info = const_cast<FileInfo&>(file.info());
        int32_t bits = info.bitsPerPixel;
        info.bitsPerPixel = 8;
        int32_t result = file.load(image, true);
        info.bitsPerPixel = bits;
        if (result != FLT_OK) return false;
    }
    std::vector<uint8_t> peer;
    GiflibDecodeResult expected = GiflibDecodeAll(bytes, peer);
    size_t count = static_cast<size_t>(image.descriptor.width) * image.descriptor.height;
    std::vector<uint8_t> unpadded;
    for (int32_t y = 0; y < image.descriptor.height; ++y) {
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.descriptor.bytesPerLine;
        unpadded.insert(unpadded.end(), row, row + image.descriptor.width);
    }
    return expected.ok && Checksum(unpadded.data(), count) == expected.checksum;
}

std::function<void()> PluginOperation(BenchFiles& files, const Loaded& loaded, HostImage& image, int32_t* result) {
    return [&files, &loaded, &image, result]() {
        *result = PluginDecodeAll(files, loaded.pages, image, loaded.decodeCase->loadDirect);
    };
}

std::function<void()> PeerOperation(const Loaded& loaded, std::vector<uint8_t>& bitmap, bool* ok) {
    return [&loaded, &bitmap, ok]() { *ok = GiflibDecodeAll(loaded.bytes, bitmap).ok; };
}

int MeasureChild(const BenchOptions& options) {
    for (const DecodeCase& decodeCase : CASES) {
        if (options.measureCase != decodeCase.name) continue;
        Loaded loaded;
        if (!LoadCase(decodeCase, options, &loaded)) return 1;
        BenchFiles files;
        files.put("bench.gif", loaded.bytes);
        loaded.pages = PluginPageCount(files, "bench.gif");
        HostImage image;
        std::vector<uint8_t> bitmap;
        int32_t result = 0;
        bool ok = false;
        std::function<void()> operation = options.measureSide == "plugin" ? PluginOperation(files, loaded, image, &result)
                                                                          : PeerOperation(loaded, bitmap, &ok);
        operation();
        MeasuredOperation(&operation);
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options = ParseBenchOptions(argc, argv);
    if (!options.measureCase.empty()) return MeasureChild(options);

    std::vector<BenchRow> rows;
    std::vector<std::vector<std::string>> children;
    std::vector<std::pair<size_t, bool>> childRows;  // row, plug-in side
    for (const DecodeCase& decodeCase : CASES) {
        if (!options.only.empty() && std::string(decodeCase.name).find(options.only) == std::string::npos) continue;
        BenchRow row;
        row.name = decodeCase.name;
        Loaded loaded;
        std::fprintf(stderr, "decode: %s\n", decodeCase.name);
        if (!LoadCase(decodeCase, options, &loaded)) {
            row.note = std::string("skipped: ") + decodeCase.file + " is absent";
            rows.push_back(row);
            continue;
        }
        BenchFiles files;
        files.put("bench.gif", loaded.bytes);
        std::vector<uint8_t> bitmap;
        GiflibDecodeResult peer = GiflibDecodeAll(loaded.bytes, bitmap);
        row.megabytes = peer.pixels / 1e6;
        loaded.pages = PluginPageCount(files, "bench.gif");
        char note[160];
        std::snprintf(note, sizeof note, "%d page(s), file %.0f KiB", peer.frames, loaded.bytes.size() / 1024.0);
        row.note = note;

        HostImage image;
        int32_t pluginResult = 0;
        bool peerOk = false;
        std::function<void()> plugin = PluginOperation(files, loaded, image, &pluginResult);
        std::function<void()> giflib = PeerOperation(loaded, bitmap, &peerOk);
        plugin();
        if (pluginResult != FLT_OK || loaded.pages != peer.frames) {
            PairTiming timing = TimePair(nullptr, giflib, options.budgetSeconds);
            row.peerSeconds = timing.peerSeconds;
            row.runs = timing.runs;
            row.note += ", plug-in failed: " + std::to_string(pluginResult) + " (pages " +
                        std::to_string(loaded.pages) + ")";
        } else {
            if (!SamePixels(files, loaded.pages, loaded.bytes)) row.note += ", PIXELS DIFFER FROM GIFLIB";
            PairTiming timing = TimePair(plugin, giflib, options.budgetSeconds);
            row.pluginSeconds = timing.pluginSeconds;
            row.peerSeconds = timing.peerSeconds;
            row.runs = timing.runs;
            uint32_t liveBefore = PixkernLiveBytes();
            PixkernResetPeakBytes();
            plugin();
            row.pluginPeakBytes = static_cast<int64_t>(PixkernPeakBytes()) - liveBefore;
            children.push_back({"--files", options.folder, "--measure", decodeCase.name, "plugin"});
            childRows.push_back({rows.size(), true});
        }
        HeapResetPeak();
        giflib();
        row.peerPeakBytes = static_cast<int64_t>(HeapPeakSinceReset());
        children.push_back({"--files", options.folder, "--measure", decodeCase.name, "giflib"});
        childRows.push_back({rows.size(), false});
        rows.push_back(row);
    }
    if (options.callgrind && CallgrindAvailable()) {
        std::fprintf(stderr, "decode: counting instructions under callgrind (%zu runs)\n", children.size());
        std::vector<int64_t> counts = CountInstructions(children);
        for (size_t i = 0; i < counts.size(); ++i) {
            BenchRow& row = rows[childRows[i].first];
            (childRows[i].second ? row.pluginInstructions : row.peerInstructions) = counts[i];
        }
    }
    PrintTable("Decoding (fltInfo + fltLoad per page, row callback copies into a bitmap; giflib DGifGetLine into a "
               "bitmap; both from memory, -m32 -O2)",
               rows);
    return 0;
}
