// The quantiser of the Linux build: libimagequant, which gifpage links (and
// so is distributed under its licence, GPL-3.0-or-later; see LICENSE).
#include <libimagequant.h>
#include <omp.h>

#include <cstring>

#include "host/gifpage/host_failures.h"
#include "host/gifpage/quantiser.h"

namespace {

// The picture with its alpha made all or nothing, as a GIF page shows it.
std::vector<uint8_t> TwoLevelAlpha(const RgbaImage& picture) {
    std::vector<uint8_t> pixels = picture.pixels;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 3] < OPAQUE_ENOUGH) {
            std::memset(&pixels[i], 0, 4);
        } else {
            pixels[i + 3] = 255;
        }
    }
    return pixels;
}

struct AttributeDeleter {
    void operator()(liq_attr* attributes) const { liq_attr_destroy(attributes); }
};
struct HistogramDeleter {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};
struct ResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
struct ImageDeleter {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};

class LiqColors : public ReducedColors {
public:
    LiqColors(std::unique_ptr<liq_attr, AttributeDeleter> attributes,
              std::unique_ptr<liq_result, ResultDeleter> result)
        : attributes_(std::move(attributes)), result_(std::move(result)) {
        // The palette as it stands now is the palette of every picture mapped
        // later: remapping may refine libimagequant's own copy, and a palette
        // shared by many pages must stay one palette.
        const liq_palette* palette = liq_get_palette(result_.get());
        entryOf_.assign(palette->count, -1);
        for (unsigned i = 0; i < palette->count; ++i) {
            const liq_color& color = palette->entries[i];
            if (color.a < OPAQUE_ENOUGH) continue;
            entryOf_[i] = static_cast<int>(entries_.size());
            entries_.push_back(PaletteEntry{color.b, color.g, color.r, 0});
        }
    }

    void Map(const RgbaImage& picture, bool dither, uint8_t firstIndex, uint8_t transparentIndex,
             std::vector<uint8_t>* indices) const override {
        std::vector<uint8_t> pixels = TwoLevelAlpha(picture);
        std::unique_ptr<liq_image, ImageDeleter> image(
            liq_image_create_rgba(attributes_.get(), pixels.data(), picture.width, picture.height, 0));
        if (!image) throw HostFailure{"libimagequant cannot take a picture of that size"};
        liq_set_dithering_level(result_.get(), dither ? 1.0f : 0.0f);
        indices->assign(pixels.size() / 4, 0);
        if (liq_write_remapped_image(result_.get(), image.get(), indices->data(), indices->size()) != LIQ_OK) {
            throw HostFailure{"libimagequant cannot map the picture to its palette"};
        }
        for (size_t p = 0; p < indices->size(); ++p) {
            uint8_t& index = (*indices)[p];
            int entry = index < entryOf_.size() ? entryOf_[index] : -1;
            if (pixels[p * 4 + 3] == 0 || entry < 0) {
                index = transparentIndex;
            } else {
                index = static_cast<uint8_t>(entry + firstIndex);
            }
        }
    }

private:
    std::unique_ptr<liq_attr, AttributeDeleter> attributes_;
    std::unique_ptr<liq_result, ResultDeleter> result_;
    std::vector<int> entryOf_;  // libimagequant's index to ours, -1 for its transparent entry
};

class LiqQuantiser : public Quantiser {
public:
    LiqQuantiser() : attributes_(liq_attr_create()), histogram_(liq_histogram_create(attributes_.get())) {}

    void Add(const RgbaImage& picture) override {
        std::vector<uint8_t> pixels = TwoLevelAlpha(picture);
        for (size_t i = 3; i < pixels.size() && !anyTransparent_; i += 4) anyTransparent_ = pixels[i] == 0;
        std::unique_ptr<liq_image, ImageDeleter> image(
            liq_image_create_rgba(attributes_.get(), pixels.data(), picture.width, picture.height, 0));
        if (!image || liq_histogram_add_image(histogram_.get(), attributes_.get(), image.get()) != LIQ_OK) {
            throw HostFailure{"libimagequant cannot take a picture of that size"};
        }
    }

    std::shared_ptr<ReducedColors> Reduce(size_t count) override {
        // The transparent pixels take one entry of libimagequant's palette,
        // which is left out of ours.
        size_t colors = count + (anyTransparent_ ? 1 : 0);
        liq_set_max_colors(attributes_.get(), static_cast<int>(colors > 256 ? 256 : colors < 2 ? 2 : colors));
        liq_result* made = nullptr;
        if (liq_histogram_quantize(histogram_.get(), attributes_.get(), &made) != LIQ_OK) {
            throw HostFailure{"libimagequant cannot make a palette"};
        }
        std::unique_ptr<liq_result, ResultDeleter> result(made);
        auto colorsMade = std::make_shared<LiqColors>(
            std::unique_ptr<liq_attr, AttributeDeleter>(liq_attr_copy(attributes_.get())), std::move(result));
        return colorsMade;
    }

private:
    std::unique_ptr<liq_attr, AttributeDeleter> attributes_;
    std::unique_ptr<liq_histogram, HistogramDeleter> histogram_;
    bool anyTransparent_ = false;
};

}  // namespace

std::unique_ptr<Quantiser> MakeQuantiser() {
    // libimagequant's OpenMP threads spin while they wait: on the pictures
    // of an animation they cost more time than they save (three times as
    // long for the demo's frames on 15 cores), and they take every core of
    // the machine.
    omp_set_num_threads(1);
    return std::make_unique<LiqQuantiser>();
}

const char* QuantiserName() { return "libimagequant"; }
