// The least a host does for fltSave: it lends an 8-bit prepared bitmap over
// its own pixels, hands out the palette, and copies each row asked for.
#ifndef GIFFLT_BENCH_SAVE_HOST_H
#define GIFFLT_BENCH_SAVE_HOST_H

#include <cstdint>
#include <string>

#include "bench/bench_host.h"
#include "bench/synthetic_images.h"

class PluginSave {
public:
    // Saves image (which must outlive the object) to name in files; flags and
    // page are the SaveOptions' optionFlags and pageNumber.
    PluginSave(HostStreams& files, const std::string& name, const IndexedImage& image, uint32_t optionFlags = 0,
               int32_t pageNumber = 0);
    PluginSave(const PluginSave&) = delete;
    PluginSave& operator=(const PluginSave&) = delete;

    int32_t save();

private:
    static int32_t FLT_CALL Prepare(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, int32_t bitsPerPixel,
                                    uint32_t* saveFlags, int32_t zero, int32_t one, uint32_t callbackParam1,
                                    uint32_t callbackParam2, PaletteInfo** paletteInfo);
    static int32_t FLT_CALL Release(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, uint32_t* saveFlags,
                                    void* noRowBuffer, PaletteInfo** paletteInfo);
    static int32_t FLT_CALL Fetch(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                  int32_t rowIndex, int32_t rowCount, uint32_t saveFlags, uint32_t callbackParam1,
                                  uint32_t callbackParam2, PaletteInfo* paletteInfo);

    std::string name_;
    const IndexedImage& image_;
    SaveRequest request_{};
    SaveOptions options_{};
    CommentTable comments_{};
    PaletteInfo paletteInfo_{};
    BitmapDescriptor bitmap_{};
    BitmapDescriptor prepared_{};
};

#endif
