// The median-cut quantiser, the one of the Windows build: a median cut of the colour histogram,
// and mapping to the nearest entry, with Floyd-Steinberg dithering when
// asked.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "host/gifpage/quantiser.h"

namespace {

// Channel 0 is bits 16 to 23, channel 1 bits 8 to 15 and channel 2 the lowest eight: 0x102030
// gives 0x10, 0x20 and 0x30.
uint8_t Channel(uint32_t color, int channel) { return static_cast<uint8_t>(color >> (16 - 8 * channel)); }

// One box of the median cut: a run of the histogram.
struct ColorBox {
    // The run is half open, end being one past the last colour. The boxes of one cut never overlap
    // and together cover the whole list.
    size_t begin;
    size_t end;
    int widestChannel = 0;
    // The range of the widest channel, highest minus lowest value; 0 for a box of one colour.
    int width = 0;
    uint64_t pixels = 0;
};

// Fills in the channel, width and pixel total from the box's run. They go stale whenever begin or
// end changes, so Split calls this for both halves.
void Measure(const std::vector<std::pair<uint32_t, uint32_t>>& colors, ColorBox* box) {
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    box->pixels = 0;
    for (size_t i = box->begin; i < box->end; ++i) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min<int>(low[c], Channel(colors[i].first, c));
            high[c] = std::max<int>(high[c], Channel(colors[i].first, c));
        }
        box->pixels += colors[i].second;
    }
    // Starting below zero lets a width of 0 be taken too. Since only a greater width replaces the
    // current one, a tie goes to the lower channel.
    box->width = -1;
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box->width) {
            box->width = high[c] - low[c];
            box->widestChannel = c;
        }
    }
}

// Splits at the median pixel along the widest channel; both halves keep at
// least one colour.
ColorBox Split(std::vector<std::pair<uint32_t, uint32_t>>& colors, ColorBox* box) {
    int channel = box->widestChannel;
    // Only this box's run is reordered, so the positions held by the other boxes stay valid.
    // Colours equal in the channel are ordered by their whole value, which keeps the result
    // independent of how std::sort treats ties.
    std::sort(colors.begin() + static_cast<ptrdiff_t>(box->begin),
              colors.begin() + static_cast<ptrdiff_t>(box->end), [channel](const auto& a, const auto& b) {
                  return Channel(a.first, channel) != Channel(b.first, channel)
                             ? Channel(a.first, channel) < Channel(b.first, channel)
                             : a.first < b.first;
              });
    uint64_t half = box->pixels / 2;
    uint64_t seen = 0;
    size_t cut = box->begin + 1;
    // The loop stops short of the last colour so that the upper half is never empty. Counts 5, 1,
    // 1, 1 have a half of 4 and cut after the first colour; counts 1, 1, 10 never reach their half
    // of 6 and cut before the last. The box must hold at least two colours, which MedianCut
    // checks.
    for (size_t i = box->begin; i + 1 < box->end; ++i) {
        seen += colors[i].second;
        cut = i + 1;
        if (seen >= half) break;
    }
    ColorBox upper{cut, box->end};
    box->end = cut;
    Measure(colors, box);
    Measure(colors, &upper);
    return upper;
}

// The mean of each channel weighted by pixel count and rounded to nearest: a value of 10 on one
// pixel and 11 on three sums to 43, and (43 + 2) / 4 gives 11. The total comes from box.pixels, so
// the box must have been measured.
PaletteEntry Average(const std::vector<std::pair<uint32_t, uint32_t>>& colors, const ColorBox& box) {
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += uint64_t{Channel(colors[i].first, c)} * colors[i].second;
    }
    // A box whose counts are all zero would otherwise divide by zero.
    uint64_t n = box.pixels > 0 ? box.pixels : 1;
    auto mean = [&](int c) { return static_cast<uint8_t>((sum[c] + n / 2) / n); };
    // The entry is filled from channel 2 down to channel 0, the reverse of the order in the packed
    // colour.
    return PaletteEntry{mean(2), mean(1), mean(0), 0};
}

// A linear search by squared distance with the channels weighted equally. On a tie the lowest
// index wins; an empty list would give 0, so Map returns before calling it.
size_t NearestEntry(const std::vector<PaletteEntry>& entries, int red, int green, int blue) {
    size_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < entries.size(); ++i) {
        int64_t dr = int64_t{entries[i].red} - red;
        int64_t dg = int64_t{entries[i].green} - green;
        int64_t db = int64_t{entries[i].blue} - blue;
        int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

class MedianCutColors : public ReducedColors {
public:
    explicit MedianCutColors(std::vector<PaletteEntry> entries) { entries_ = std::move(entries); }

    // firstIndex is added to each entry number and the sum is cut to eight bits, so the last entry
    // plus firstIndex must not pass 255.
    void Map(const RgbaImage& picture, bool dither, uint8_t firstIndex, uint8_t transparentIndex,
             std::vector<uint8_t>* indices) const override {
        size_t width = static_cast<size_t>(picture.width);
        // Pixels start out transparent and only opaque ones are overwritten, so without any
        // entries the whole picture stays transparent.
        indices->assign(picture.pixels.size() / 4, transparentIndex);
        if (entries_.empty()) return;
        // Remembers the entry of each colour already seen. Only the undithered path can use it,
        // because dithering searches for a colour altered by its neighbours' error.
        std::unordered_map<uint32_t, uint8_t> nearest;
        // The error still to spread, per channel, for this row and the next.
        std::vector<int> error(dither ? (width + 2) * 3 * 2 : 0, 0);
        for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
            // The two halves of the buffer swap roles with the parity of y. Pixel x sits at cell x
            // + 1, and the spare cell at each end takes the error pushed past the edges, so no
            // edge test is needed.
            int* here = dither ? &error[(y % 2) * (width + 2) * 3] : nullptr;
            int* below = dither ? &error[((y + 1) % 2) * (width + 2) * 3] : nullptr;
            // This half still holds the error used up by the previous row; left there, it would be
            // added again in the next one.
            if (dither) std::fill(below, below + (width + 2) * 3, 0);
            for (size_t x = 0; x < width; ++x) {
                const uint8_t* pixel = &picture.pixels[(y * width + x) * 4];
                // A transparent pixel drops the error meant for it and passes none on.
                if (pixel[3] < OPAQUE_ENOUGH) continue;
                if (!dither) {
                    uint32_t color = ColorOf(pixel);
                    auto found = nearest.find(color);
                    if (found == nearest.end()) {
                        found =
                            nearest
                                .emplace(color,
                                         static_cast<uint8_t>(NearestEntry(entries_, pixel[0], pixel[1], pixel[2])))
                                .first;
                    }
                    (*indices)[y * width + x] = static_cast<uint8_t>(found->second + firstIndex);
                    continue;
                }
                int wanted[3];
                // Errors are stored in sixteenths and divided only here. A pixel of 100 with 40
                // carried wants 102; if the entry shows 96, the rest of 6 spreads as 42, 18, 30
                // and 6, together 96 or 6 x 16.
                for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(pixel[c] + here[(x + 1) * 3 + c] / 16, 0, 255);
                size_t entry = NearestEntry(entries_, wanted[0], wanted[1], wanted[2]);
                (*indices)[y * width + x] = static_cast<uint8_t>(entry + firstIndex);
                const PaletteEntry& got = entries_[entry];
                int shown[3] = {got.red, got.green, got.blue};
                for (int c = 0; c < 3; ++c) {
                    int rest = wanted[c] - shown[c];
                    here[(x + 2) * 3 + c] += rest * 7;
                    below[x * 3 + c] += rest * 3;
                    below[(x + 1) * 3 + c] += rest * 5;
                    below[(x + 2) * 3 + c] += rest;
                }
            }
        }
    }
};

class MedianCutQuantiser : public Quantiser {
public:
    // Counts build up over every picture added, so one palette can serve several frames. Pixels
    // too transparent to be drawn are not counted.
    void Add(const RgbaImage& picture) override {
        for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
            if (picture.pixels[i + 3] >= OPAQUE_ENOUGH) ++pixelCounts_[ColorOf(&picture.pixels[i])];
        }
    }

    std::shared_ptr<ReducedColors> Reduce(size_t count) override {
        std::vector<std::pair<uint32_t, uint32_t>> histogram(pixelCounts_.begin(), pixelCounts_.end());
        // A hash map has no fixed order; sorting makes equal counts give the same palette. The
        // counts themselves are kept, so Reduce can be called again with another size.
        std::sort(histogram.begin(), histogram.end());
        return std::make_shared<MedianCutColors>(MedianCut(histogram, count));
    }

private:
    std::unordered_map<uint32_t, uint32_t> pixelCounts_;
};

}  // namespace

// Splits boxes until there are count of them or none can be split, then averages each. With no
// more colours than count, each box ends with one colour and the palette is exact: 3 colours and a
// count of 256 give 3 entries.
std::vector<PaletteEntry> MedianCut(const std::vector<std::pair<uint32_t, uint32_t>>& histogram, size_t count) {
    std::vector<std::pair<uint32_t, uint32_t>> colors = histogram;
    std::vector<PaletteEntry> palette;
    if (colors.empty() || count == 0) return palette;
    std::vector<ColorBox> boxes{ColorBox{0, colors.size()}};
    Measure(colors, &boxes[0]);
    while (boxes.size() < count) {
        // The box of the widest colour range that can still be split; ties
        // go to the box of more pixels.
        ColorBox* widest = nullptr;
        for (ColorBox& box : boxes) {
            if (box.end - box.begin < 2) continue;
            if (widest == nullptr || box.width > widest->width ||
                (box.width == widest->width && box.pixels > widest->pixels)) {
                widest = &box;
            }
        }
        if (widest == nullptr) break;
        // The upper half is returned by value because widest points into boxes, and push_back may
        // move them and leave it dangling.
        ColorBox upper = Split(colors, widest);
        boxes.push_back(upper);
    }
    for (const ColorBox& box : boxes) palette.push_back(Average(colors, box));
    return palette;
}

std::unique_ptr<Quantiser> MakeMedianCutQuantiser() { return std::make_unique<MedianCutQuantiser>(); }
