// Writes the seed corpus of the fuzz targets: small, sound GIF files made
// with the test suite's byte builder, each behind a header of control bytes
// that asks for a page and the common options.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "tests/support/gif_builder.h"
#include "tests/support/sample_files.h"

namespace {

// Each file's index goes into the seed's name, so a new file belongs at the end: one put in
// earlier would shift the names of those after it.
std::vector<Bytes> SeedFiles() {
    std::vector<Bytes> files;
    files.push_back(
        GifBuilder().header().screen(4, 2, 256).colorTable(256).image(4, 2, RampPixels(8, 256)).trailer().build());
    // Two colours need one bit, yet the code size given is 2, the smallest that GIF's LZW allows.
    files.push_back(GifBuilder()
                        .header("87a")
                        .screen(3, 3, 2)
                        .colorTable(2)
                        .image(3, 3, RampPixels(9, 2), 2)
                        .trailer()
                        .build());
    files.push_back(AnimationFile());
    files.push_back(TextAndInterlacedFile());
    // Nine rows are the fewest that give the first interlace pass two rows: 0 and 8, then 4, then
    // 2 and 6, then the odd ones.
    files.push_back(GifBuilder()
                        .header()
                        .screen(5, 9, 8)
                        .colorTable(8)
                        .image(5, 9, InterlacePixels(RampPixels(45, 8), 5, 9), 3, true)
                        .trailer()
                        .build());
    // The text counts as a page of its own, so this file has two: the text is page 1 and the 4 by
    // 4 image page 2.
    files.push_back(GifBuilder()
                        .header()
                        .screen(32, 16, 4, 1)
                        .colorTable(4)
                        .graphicControl(0x00, 0, 0)
                        .plainText(0, 0, 32, 16, 8, 8, 1, 0, "Hi!")
                        .image(4, 4, RampPixels(16, 4), 2)
                        .trailer()
                        .build());
    // No global colour table here: the image brings its own 64 colours, hence code size 6.
    files.push_back(
        GifBuilder().header().screen(8, 2).image(8, 2, RampPixels(16, 64), 6, false, 64).trailer().build());
    // A sub-block holds at most 255 bytes, so the 300-byte comment has to span more than one.
    files.push_back(GifBuilder()
                        .header()
                        .screen(2, 2, 4)
                        .colorTable(4)
                        .application("XMPDataXMP\x01", Bytes{'a', 'b', 'c'})
                        .image(2, 2, RampPixels(4, 4), 2)
                        .comment(std::string(300, 'c'))
                        .trailer()
                        .build());
    return files;
}

// Header bytes: page, options, fault kind, fault position, four extras.
std::vector<Bytes> SeedHeaders() {
    // Each row must keep exactly FUZZ_HEADER_BYTES values, or the GIF would start at the wrong
    // offset. A target reads the same row in its own way: options 0x02 with extras 5, 3, 3, 2 make
    // the save target replace page 2 with a 4 by 3 page of 1 + 3 % 8 = 4 bits, while the info
    // target only counts pages.
    return {
        {1, 0x00, FAULT_NONE, 0, 1, 8, 0, 0},
        {2, 0x07, FAULT_NONE, 0, 1, 4, 3, 2},
        {3, 0x03, FAULT_NONE, 0, 2, 1, 2, 3},
        {0, 0x05, FAULT_NONE, 0, 0xFF, 2, 5, 5},
        // Saves whose page depth matches the 16-colour and 256-colour seeds.
        {1, 0x20, FAULT_NONE, 0, 1, 3, 4, 3},
        {2, 0x02, FAULT_NONE, 0, 5, 3, 3, 2},
        {1, 0x01, FAULT_NONE, 0, 9, 7, 2, 2},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> files = SeedFiles();
    std::vector<Bytes> headers = SeedHeaders();
    int written = 0;
    // Pairs every file with every header: 8 files and 7 headers give 56 seeds, seed_0_0.bin to
    // seed_7_6.bin.
    for (size_t f = 0; f < files.size(); ++f) {
        for (size_t h = 0; h < headers.size(); ++h) {
            std::string path =
                std::string(argv[1]) + "/seed_" + std::to_string(f) + "_" + std::to_string(h) + ".bin";
            // Binary mode keeps newline bytes in the GIF data from being translated. The directory
            // must already exist, since fopen does not create it.
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr) return 1;
            std::fwrite(headers[h].data(), 1, headers[h].size(), out);
            std::fwrite(files[f].data(), 1, files[f].size(), out);
            // Buffered bytes may reach the disk only here, so a full disk can first show as a
            // failed close.
            if (std::fclose(out) != 0) return 1;
            ++written;
        }
    }
    std::printf("%d seeds in %s\n", written, argv[1]);
    return 0;
}
