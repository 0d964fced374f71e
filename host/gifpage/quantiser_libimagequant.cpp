// The quantiser of the Linux build: libimagequant, which gifpage uses (and
// so is distributed under its licence, GPL-3.0-or-later; see LICENSE). The
// library, and the OpenMP runtime it brings, are loaded when colours are
// first reduced: every other command starts without them.
#include <dlfcn.h>
#include <libimagequant.h>

#include <cstring>

#include "host/gifpage/host_failures.h"
#include "host/gifpage/quantiser.h"

namespace {

// The functions of libimagequant that gifpage calls.
struct Liq {
    decltype(&liq_attr_create) attr_create;
    decltype(&liq_attr_copy) attr_copy;
    decltype(&liq_attr_destroy) attr_destroy;
    decltype(&liq_set_max_colors) set_max_colors;
    decltype(&liq_histogram_create) histogram_create;
    decltype(&liq_histogram_add_image) histogram_add_image;
    decltype(&liq_histogram_quantize) histogram_quantize;
    decltype(&liq_histogram_destroy) histogram_destroy;
    decltype(&liq_image_create_rgba) image_create_rgba;
    decltype(&liq_image_destroy) image_destroy;
    decltype(&liq_set_dithering_level) set_dithering_level;
    decltype(&liq_write_remapped_image) write_remapped_image;
    decltype(&liq_get_palette) get_palette;
    decltype(&liq_result_destroy) result_destroy;
};

template <typename Function>
void Find(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (*function == nullptr) throw HostFailure{std::string("libimagequant lacks ") + name};
}

// Loads the library once; its OpenMP threads are kept to one: they spin
// while they wait, and on the pictures of an animation cost more time than
// they save (three times as long for the demo's frames on 15 cores), taking
// every core of the machine.
const Liq& Library() {
    static Liq liq = [] {
        void* library = dlopen("libimagequant.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) throw HostFailure{std::string("cannot load libimagequant: ") + dlerror()};
        using SetThreads = void (*)(int);
        SetThreads setThreads = reinterpret_cast<SetThreads>(dlsym(library, "omp_set_num_threads"));
        if (setThreads != nullptr) setThreads(1);
        Liq found{};
        Find(library, "liq_attr_create", &found.attr_create);
        Find(library, "liq_attr_copy", &found.attr_copy);
        Find(library, "liq_attr_destroy", &found.attr_destroy);
        Find(library, "liq_set_max_colors", &found.set_max_colors);
        Find(library, "liq_histogram_create", &found.histogram_create);
        Find(library, "liq_histogram_add_image", &found.histogram_add_image);
        Find(library, "liq_histogram_quantize", &found.histogram_quantize);
        Find(library, "liq_histogram_destroy", &found.histogram_destroy);
        Find(library, "liq_image_create_rgba", &found.image_create_rgba);
        Find(library, "liq_image_destroy", &found.image_destroy);
        Find(library, "liq_set_dithering_level", &found.set_dithering_level);
        Find(library, "liq_write_remapped_image", &found.write_remapped_image);
        Find(library, "liq_get_palette", &found.get_palette);
        Find(library, "liq_result_destroy", &found.result_destroy);
        return found;
    }();
    return liq;
}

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
    void operator()(liq_attr* attributes) const { Library().attr_destroy(attributes); }
};
struct HistogramDeleter {
    void operator()(liq_histogram* histogram) const { Library().histogram_destroy(histogram); }
};
struct ResultDeleter {
    void operator()(liq_result* result) const { Library().result_destroy(result); }
};
struct ImageDeleter {
    void operator()(liq_image* image) const { Library().image_destroy(image); }
};

class LiqColors : public ReducedColors {
public:
    LiqColors(std::unique_ptr<liq_attr, AttributeDeleter> attributes,
              std::unique_ptr<liq_result, ResultDeleter> result)
        : attributes_(std::move(attributes)), result_(std::move(result)) {
        // The palette as it stands now is the palette of every picture mapped
        // later: remapping may refine libimagequant's own copy, and a palette
        // shared by many pages must stay one palette.
        const liq_palette* palette = Library().get_palette(result_.get());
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
            Library().image_create_rgba(attributes_.get(), pixels.data(), picture.width, picture.height, 0));
        if (!image) throw HostFailure{"libimagequant cannot take a picture of that size"};
        Library().set_dithering_level(result_.get(), dither ? 1.0f : 0.0f);
        indices->assign(pixels.size() / 4, 0);
        if (Library().write_remapped_image(result_.get(), image.get(), indices->data(), indices->size()) !=
            LIQ_OK) {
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
    LiqQuantiser()
        : attributes_(Library().attr_create()), histogram_(Library().histogram_create(attributes_.get())) {}

    void Add(const RgbaImage& picture) override {
        std::vector<uint8_t> pixels = TwoLevelAlpha(picture);
        for (size_t i = 3; i < pixels.size() && !anyTransparent_; i += 4) anyTransparent_ = pixels[i] == 0;
        std::unique_ptr<liq_image, ImageDeleter> image(
            Library().image_create_rgba(attributes_.get(), pixels.data(), picture.width, picture.height, 0));
        if (!image || Library().histogram_add_image(histogram_.get(), attributes_.get(), image.get()) != LIQ_OK) {
            throw HostFailure{"libimagequant cannot take a picture of that size"};
        }
    }

    std::shared_ptr<ReducedColors> Reduce(size_t count) override {
        // The transparent pixels take one entry of libimagequant's palette,
        // which is left out of ours.
        size_t colors = count + (anyTransparent_ ? 1 : 0);
        Library().set_max_colors(attributes_.get(), static_cast<int>(colors > 256 ? 256 : colors < 2 ? 2 : colors));
        liq_result* made = nullptr;
        if (Library().histogram_quantize(histogram_.get(), attributes_.get(), &made) != LIQ_OK) {
            throw HostFailure{"libimagequant cannot make a palette"};
        }
        std::unique_ptr<liq_result, ResultDeleter> result(made);
        auto colorsMade = std::make_shared<LiqColors>(
            std::unique_ptr<liq_attr, AttributeDeleter>(Library().attr_copy(attributes_.get())), std::move(result));
        return colorsMade;
    }

private:
    std::unique_ptr<liq_attr, AttributeDeleter> attributes_;
    std::unique_ptr<liq_histogram, HistogramDeleter> histogram_;
    bool anyTransparent_ = false;
};

}  // namespace

std::unique_ptr<Quantiser> MakeQuantiser() { return std::make_unique<LiqQuantiser>(); }

const char* QuantiserName() { return "libimagequant"; }
