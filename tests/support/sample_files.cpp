/*
 * Builds the sample files block by block with GifBuilder, filling the images from RampPixels with
 * a modulo of 2 to the power of the minimum code size, such as 16 for 4.
 */
#include "tests/support/sample_files.h"

// With modulo 16 the pixels begin 0, 5, 10, 0, 5: the i / 3 term shifts the ramp at every third
// pixel.
Bytes RampPixels(int count, int modulo) {
    Bytes pixels;
    for (int i = 0; i < count; ++i) pixels.push_back(static_cast<uint8_t>((i * 5 + i / 3) % modulo));
    return pixels;
}

Bytes AnimationFile() {
    return GifBuilder()
        .header()
        .screen(6, 4, 16, 2)
        .colorTable(16)
        .loop(3)
        .comment("first page")
        .graphicControl(0x09, 10, 1)
        .image(6, 4, RampPixels(24, 16), 4)
        .graphicControl(0x04, 20, 0)
        .image(3, 2, RampPixels(6, 4), 2, false, 4, 1, 1)
        .comment("third page")
        .graphicControl(0x0D, 5, 2)
        .image(6, 4, RampPixels(24, 16), 4)
        .trailer()
        .build();
}

Bytes TextAndInterlacedFile() {
    return GifBuilder()
        .header("87a")
        .screen(16, 9)
        .plainText(0, 0, 16, 8, 8, 8, 1, 0, "Hi")
        .image(5, 9, InterlacePixels(RampPixels(45, 8), 5, 9), 3, true, 8)
        .trailer()
        .build();
}
