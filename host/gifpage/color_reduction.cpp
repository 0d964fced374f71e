/*
 * Reduces the colours of one or more pictures to a palette and rewrites a picture's pixels as
 * indices into it. BuildPalette counts the opaque colours of all its pictures together and either
 * takes them over unchanged or hands their histogram to MedianCut, which splits boxes of colours
 * and averages each box into an entry. MapToPalette then needs that finished palette, and gives
 * exact colours only for a picture that went into it. Colours travel as 0x00RRGGBB numbers until
 * they become PaletteEntry records.
 */
#include "host/gifpage/color_reduction.h"

#include <algorithm>
#include <unordered_map>

namespace {

const uint8_t OPAQUE_ENOUGH = 128;

uint32_t ColorOf(const uint8_t* pixel) {
    return (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
}

// PaletteEntry is filled blue first, then green and red, so the low byte of the colour leads:
// 0x112233 gives blue 0x33, green 0x22, red 0x11.
PaletteEntry EntryOf(uint32_t color) {
    return PaletteEntry{static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                        static_cast<uint8_t>(color >> 16), 0};
}

// Channel 0 is red, 1 green and 2 blue, with shifts of 16, 8 and 0.
uint8_t Channel(uint32_t color, int channel) { return static_cast<uint8_t>(color >> (16 - 8 * channel)); }

// One box of the median cut: a run of the histogram.
struct ColorBox {
    // The run goes from begin up to, but not including, end. Split reorders colours only inside
    // its own run, so the other boxes stay valid.
    size_t begin;
    size_t end;
    int widestChannel = 0;
    int width = 0;
    uint64_t pixels = 0;
};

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
    // Starting at -1 lets red be chosen even when each range is 0, as in a box of one colour; on a
    // tie the earlier channel stays.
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
    std::sort(colors.begin() + static_cast<ptrdiff_t>(box->begin), colors.begin() + static_cast<ptrdiff_t>(box->end),
              [channel](const auto& a, const auto& b) {
                  // Equal channel values are ordered by the whole colour, so the cut does not
                  // depend on how std::sort leaves ties.
                  return Channel(a.first, channel) != Channel(b.first, channel)
                             ? Channel(a.first, channel) < Channel(b.first, channel)
                             : a.first < b.first;
              });
    uint64_t half = box->pixels / 2;
    uint64_t seen = 0;
    size_t cut = box->begin + 1;
    // Stops one short of the end so that the upper half gets a colour. With pixel counts 1, 1, 6
    // half is 4, the sum reaches only 2, and the cut falls before the last colour; with 5, 1, 1, 1
    // it falls right after the first.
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

PaletteEntry Average(const std::vector<std::pair<uint32_t, uint32_t>>& colors, const ColorBox& box) {
    uint64_t sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += uint64_t{Channel(colors[i].first, c)} * colors[i].second;
    }
    uint64_t n = box.pixels > 0 ? box.pixels : 1;
    // The sums are weighted by pixel count, and adding n / 2 rounds to the nearest value: a sum of
    // 5 over 2 pixels gives 3, not 2.
    auto mean = [&](int c) { return static_cast<uint8_t>((sum[c] + n / 2) / n); };
    return PaletteEntry{mean(2), mean(1), mean(0), 0};
}

uint8_t NearestEntry(const std::vector<PaletteEntry>& entries, size_t first, uint32_t color) {
    // Entries before first stay out of the search, which protects the transparent one. If none are
    // left to search, the answer is index 0.
    if (first >= entries.size()) return 0;
    size_t best = first;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = first; i < entries.size(); ++i) {
        int64_t dr = int64_t{entries[i].red} - Channel(color, 0);
        int64_t dg = int64_t{entries[i].green} - Channel(color, 1);
        int64_t db = int64_t{entries[i].blue} - Channel(color, 2);
        int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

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
        // Split has to finish before push_back, because widest points into boxes and a growing
        // vector may move its elements.
        ColorBox upper = Split(colors, widest);
        boxes.push_back(upper);
    }
    for (const ColorBox& box : boxes) palette.push_back(Average(colors, box));
    return palette;
}

PagePalette BuildPalette(const std::vector<const RgbaImage*>& pictures, size_t maxColors) {
    std::unordered_map<uint32_t, uint32_t> pixelCounts;
    std::vector<uint32_t> firstSeen;
    PagePalette palette;
    bool anyTransparent = false;
    for (const RgbaImage* picture : pictures) {
        for (size_t i = 0; i + 3 < picture->pixels.size(); i += 4) {
            const uint8_t* pixel = &picture->pixels[i];
            if (pixel[3] < OPAQUE_ENOUGH) {
                anyTransparent = true;
                continue;
            }
            uint32_t& count = pixelCounts[ColorOf(pixel)];
            if (count++ == 0) firstSeen.push_back(ColorOf(pixel));
        }
    }
    if (anyTransparent) {
        palette.transparentIndex = 0;
        palette.entries.push_back(PaletteEntry{0, 0, 0, 0});
    }
    // This cannot wrap, since maxColors is at least 1 and the palette holds at most one entry so
    // far. With 256 colours and a transparent pixel, 255 are left.
    size_t room = maxColors - palette.entries.size();
    if (firstSeen.size() <= room) {
        for (uint32_t color : firstSeen) palette.entries.push_back(EntryOf(color));
    } else {
        palette.exact = false;
        std::vector<std::pair<uint32_t, uint32_t>> histogram(pixelCounts.begin(), pixelCounts.end());
        // The hash map yields its colours in no fixed order; sorting them gives MedianCut the same
        // input for the same pictures.
        std::sort(histogram.begin(), histogram.end());
        for (const PaletteEntry& entry : MedianCut(histogram, room)) palette.entries.push_back(entry);
    }
    if (palette.entries.empty()) palette.entries.push_back(PaletteEntry{0, 0, 0, 0});
    return palette;
}

PagePixels MapToPalette(const RgbaImage& picture, const PagePalette& palette) {
    PagePixels page;
    page.width = picture.width;
    page.height = picture.height;
    page.palette = palette.entries;
    page.indices.resize(picture.pixels.size() / 4);
    // The transparent entry is stored as black, so an opaque black pixel must be kept from
    // matching it.
    size_t firstColor = palette.transparentIndex ? 1 : 0;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    if (palette.exact) {
        for (size_t i = firstColor; i < palette.entries.size(); ++i) {
            const PaletteEntry& e = palette.entries[i];
            indexOf.emplace((uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue, static_cast<uint8_t>(i));
        }
    }
    for (size_t p = 0; p < page.indices.size(); ++p) {
        const uint8_t* pixel = &picture.pixels[p * 4];
        if (pixel[3] < OPAQUE_ENOUGH && palette.transparentIndex) {
            page.indices[p] = *palette.transparentIndex;
            continue;
        }
        uint32_t color = ColorOf(pixel);
        auto found = indexOf.find(color);
        // A colour not yet in the map is searched for once and its index stored, so its later
        // pixels cost one lookup.
        if (found == indexOf.end()) {
            found = indexOf.emplace(color, NearestEntry(palette.entries, firstColor, color)).first;
        }
        page.indices[p] = found->second;
    }
    return page;
}
