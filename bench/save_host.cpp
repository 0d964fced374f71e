/*
 * Plays the host for one fltSave call: the constructor fills the request with pointers to the
 * object's own members, and save passes it on. The static callbacks get back to the object through
 * callbackParam1 and serve the palette and the rows from the borrowed image.
 */
#include "bench/save_host.h"

#include <cstring>

namespace {

// The pointer travels as a 32-bit number, so this needs a build whose addresses fit in 32 bits.
PluginSave* Self(uint32_t param) { return reinterpret_cast<PluginSave*>(static_cast<uintptr_t>(param)); }

}  // namespace

PluginSave::PluginSave(HostStreams& files, const std::string& name, const IndexedImage& image, uint32_t optionFlags,
                       int32_t pageNumber)
    : name_(name), image_(image) {
    for (BitmapDescriptor* descriptor : {&bitmap_, &prepared_}) {
        descriptor->width = image.width;
        descriptor->height = image.height;
        descriptor->bitsPerPixel = 8;
        // Rounded up to a multiple of 4: a width of 5 gives 8, a width of 8 stays 8.
        descriptor->bytesPerLine = (image.width + 3) / 4 * 4;
        descriptor->rowOrder = ROW_ORDER_TOP_FIRST;
    }
    int32_t entries = 1 << image.bitsPerPixel;
    for (int32_t i = 0; i < entries; ++i) {
        // The image keeps red, green, blue; the entry is filled in reverse, blue first.
        paletteInfo_.palette[i] =
            PaletteEntry{image.palette[i * 3 + 2], image.palette[i * 3 + 1], image.palette[i * 3], 0};
    }
    paletteInfo_.colorCount = entries;
    options_.optionFlags = optionFlags;
    options_.pageNumber = pageNumber;
    uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    request_.fileName = name_.c_str();
    request_.bitmap = &bitmap_;
    request_.bitsPerPixel = image.bitsPerPixel;
    request_.callbackParam1 = self;
    request_.prepareBitmap = Prepare;
    request_.releaseBitmap = Release;
    request_.fetchRow = Fetch;
    request_.commentTable = &comments_;
    request_.threadSettings = files.settings();
    request_.options = &options_;
}

int32_t PluginSave::save() { return fltSave(&request_); }

// Nothing is allocated: both results point into the object, which must outlive the save.
int32_t FLT_CALL PluginSave::Prepare(BitmapDescriptor*, BitmapDescriptor** prepared, int32_t, uint32_t*, int32_t,
                                     int32_t, uint32_t callbackParam1, uint32_t, PaletteInfo** paletteInfo) {
    PluginSave* self = Self(callbackParam1);
    *prepared = &self->prepared_;
    *paletteInfo = &self->paletteInfo_;
    return 1;
}

// Has nothing to free, since Prepare lent members only.
int32_t FLT_CALL PluginSave::Release(BitmapDescriptor*, BitmapDescriptor**, uint32_t*, void*, PaletteInfo**) {
    return 1;
}

int32_t FLT_CALL PluginSave::Fetch(BitmapDescriptor*, BitmapDescriptor*, uint8_t* rowBuffer, int32_t rowIndex, int32_t,
                                   uint32_t, uint32_t callbackParam1, uint32_t, PaletteInfo*) {
    const IndexedImage& image = Self(callbackParam1)->image_;
    // A row outside the image is refused with 0, which keeps the copy inside pixels.
    if (rowIndex < 0 || rowIndex >= image.height) return 0;
    // Copies width bytes and leaves any padding up to bytesPerLine untouched.
    std::memcpy(rowBuffer, image.pixels.data() + static_cast<size_t>(rowIndex) * image.width, image.width);
    return 1;
}
