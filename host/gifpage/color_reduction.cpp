/*
 * Gathers the colours of pictures, builds a palette from them and turns pixels into its indices.
 * BuildPalette counts first and brings in the quantiser only when the colours and any transparent
 * entry do not fit together. MapToPalette then looks colours up through ExactIndices, or leaves
 * the work to the reduced colours kept in the palette. PaletteBuilder puts a transparent entry at
 * index 0, which moves the colours behind it up by one, and the mapping allows for that.
 */
#include "host/gifpage/color_reduction.h"

#include <unordered_set>

namespace {

PaletteEntry EntryOf(uint32_t color) {
    return PaletteEntry{static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                        static_cast<uint8_t>(color >> 16), 0};
}

}  // namespace

PaletteBuilder::PaletteBuilder(size_t maxColors, bool reserveTransparent, bool quantise)
    : maxColors_(maxColors), anyTransparent_(reserveTransparent) {
    if (quantise) quantiser_ = MakeQuantiser();
}

bool PaletteBuilder::fits() const {
    // The transparent entry takes a place too: 256 colours fit in 256 entries, but no longer once
    // a clear pixel has been seen.
    return !overflowed_ && firstSeen_.size() + (anyTransparent_ ? 1 : 0) <= maxColors_;
}

void PaletteBuilder::Add(const RgbaImage& picture) {
    for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
        const uint8_t* pixel = &picture.pixels[i];
        if (pixel[3] < OPAQUE_ENOUGH) {
            anyTransparent_ = true;
            continue;
        }
        // The loop goes on after an overflow, because a clear pixel further along must still set
        // anyTransparent_.
        if (overflowed_) continue;
        uint32_t color = ColorOf(pixel);
        // Pictures are mostly runs of one colour: a run costs one lookup.
        if (i > 0 && picture.pixels[i - 1] >= OPAQUE_ENOUGH && ColorOf(pixel - 4) == color) continue;
        // seen_ tells whether a colour is new, while firstSeen_ keeps the order in which Finish
        // lays out the entries.
        if (seen_.emplace(color, true).second) {
            firstSeen_.push_back(color);
            if (firstSeen_.size() > maxColors_) overflowed_ = true;
        }
    }
    // The quantiser gets each picture even while the colours still fit, since a later picture may
    // overflow the palette and the earlier ones are not kept.
    if (quantiser_) quantiser_->Add(picture);
}

PagePalette PaletteBuilder::Finish() {
    PagePalette palette;
    if (anyTransparent_) {
        palette.transparentIndex = 0;
        palette.entries.push_back(PaletteEntry{0, 0, 0, 0});
    }
    // With maxColors_ at 256 and a transparent entry, 255 places are left: a picture of exactly
    // 256 colours is kept whole without clear pixels but reduced with one.
    size_t room = maxColors_ > palette.entries.size() ? maxColors_ - palette.entries.size() : 1;
    if ((!overflowed_ && firstSeen_.size() <= room) || !quantiser_) {
        for (size_t i = 0; i < firstSeen_.size() && i < room; ++i)
            palette.entries.push_back(EntryOf(firstSeen_[i]));
    } else {
        palette.exact = false;
        palette.reduced = quantiser_->Reduce(room);
        for (const PaletteEntry& entry : palette.reduced->entries()) palette.entries.push_back(entry);
    }
    if (palette.entries.empty()) palette.entries.push_back(PaletteEntry{0, 0, 0, 0});
    return palette;
}

PagePalette BuildPalette(const RgbaImage& picture, size_t maxColors, bool reserveTransparent) {
    // Counted first: a picture that fits is never handed to the quantiser.
    PaletteBuilder exact(maxColors, reserveTransparent, false);
    exact.Add(picture);
    if (exact.fits()) return exact.Finish();
    PaletteBuilder reduced(maxColors, reserveTransparent);
    reduced.Add(picture);
    return reduced.Finish();
}

PaletteNeeds CountPaletteNeeds(const RgbaImage& picture, size_t limit) {
    std::unordered_set<uint32_t> colors;
    PaletteNeeds needs;
    for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
        const uint8_t* pixel = &picture.pixels[i];
        if (pixel[3] < OPAQUE_ENOUGH) {
            needs.transparent = true;
            continue;
        }
        // With a limit of 256 the set stops at 257, which is enough to say "too many"; the
        // remaining pixels are still checked for being clear.
        if (colors.size() > limit) continue;
        // A run of one colour costs one lookup; a clear pixel ends the run,
        // whatever colour it keeps.
        if (i > 0 && picture.pixels[i - 1] >= OPAQUE_ENOUGH && ColorOf(pixel - 4) == ColorOf(pixel)) continue;
        colors.insert(ColorOf(pixel));
    }
    needs.colors = colors.size();
    return needs;
}

PagePixels MapToPalette(const RgbaImage& picture, const PagePalette& palette, bool dither) {
    PagePixels page;
    page.width = picture.width;
    page.height = picture.height;
    page.palette = palette.entries;
    uint8_t transparent = palette.transparentIndex.value_or(0);
    // Finish puts the colours behind a transparent entry at index 0, so the first colour is then
    // entry 1. With no transparent entry, or one placed elsewhere, colours start at 0.
    uint8_t firstColor = palette.transparentIndex && *palette.transparentIndex == 0 ? 1 : 0;
    if (palette.reduced) {
        palette.reduced->Map(picture, dither, firstColor, transparent, &page.indices);
        return page;
    }
    page.indices.resize(picture.pixels.size() / 4);
    std::unordered_map<uint32_t, uint8_t> indexOf = ExactIndices(palette);
    uint32_t lastColor = 0;
    uint8_t lastIndex = 0;
    bool haveLast = false;
    for (size_t p = 0; p < page.indices.size(); ++p) {
        const uint8_t* pixel = &picture.pixels[p * 4];
        if (pixel[3] < OPAQUE_ENOUGH) {
            page.indices[p] = transparent;
            continue;
        }
        uint32_t color = ColorOf(pixel);
        if (!haveLast || color != lastColor) {
            auto found = indexOf.find(color);
            // An exact palette holds every colour of the pictures it was
            // made for; a colour it lacks takes the first entry.
            lastIndex = found == indexOf.end() ? firstColor : found->second;
            lastColor = color;
            haveLast = true;
        }
        page.indices[p] = lastIndex;
    }
    return page;
}

std::unordered_map<uint32_t, uint8_t> ExactIndices(const PagePalette& palette) {
    std::unordered_map<uint32_t, uint8_t> indexOf;
    for (size_t i = 0; i < palette.entries.size(); ++i) {
        // Prepare and Finish store the transparent entry as zeros, so if it were listed, opaque
        // black could be mapped to it and vanish from the picture.
        if (palette.transparentIndex && i == *palette.transparentIndex) continue;
        const PaletteEntry& e = palette.entries[i];
        // emplace keeps the first index of a colour that occurs twice: equal entries at 3 and 7
        // give 3.
        indexOf.emplace((uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue, static_cast<uint8_t>(i));
    }
    return indexOf;
}
