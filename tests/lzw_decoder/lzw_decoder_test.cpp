// The plug-in's decoder against the plain one on the corpus, on images coded here,
// on random and broken code streams: rows, results, stream calls and the end
// state must all agree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "tests/lzw_decoder/code_writer.h"
#include "tests/lzw_decoder/decoder_pair.h"
#include "tests/support/gif_builder.h"

namespace {

// One image's data as a file holds it: the minimum code size and the
// sub-blocks after it, up to the terminator or the end of the file.
struct ImageData {
    std::string name;
    int32_t minCodeSize;
    int32_t width;
    int32_t height;
    Bytes subBlocks;
};

// Walks a GIF file's blocks far enough to find each image's data.
std::vector<ImageData> ImagesOf(const std::string& name, const Bytes& file) {
    std::vector<ImageData> images;
    size_t at = 13;
    if (file.size() < at) return images;
    if (file[10] & 0x80) at += 3u << ((file[10] & 7) + 1);
    auto skipSubBlocks = [&]() {
        while (at < file.size() && file[at] != 0) at += file[at] + 1u;
        at += 1;
    };
    while (at < file.size()) {
        uint8_t introducer = file[at++];
        if (introducer == 0x21) {
            at += 1;
            skipSubBlocks();
        } else if (introducer == 0x2C && at + 10 <= file.size()) {
            int32_t width = file[at + 4] | file[at + 5] << 8, height = file[at + 6] | file[at + 7] << 8;
            uint8_t flags = file[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            if (at >= file.size()) break;
            size_t start = at + 1;
            int32_t minCodeSize = file[at];
            at = start;
            skipSubBlocks();
            size_t end = std::min(at, file.size());
            images.push_back({name + " image " + std::to_string(images.size() + 1), minCodeSize, width, height,
                              Bytes(file.begin() + start, file.begin() + end)});
        } else {
            break;
        }
    }
    return images;
}

// The corpus files that are there; none when the corpus is absent.
Bytes CorpusFile(const std::string& name) {
    std::ifstream in(std::string(GIFFLT_CORPUS_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ImageData> CorpusImages() {
    const char* names[] = {"harvesters.gif", "hat.gif", "hibiscus.regular.gif", "hippopotamus.regular.gif",
                           "hippopotamus.interlaced.gif", "bricks-dither.gif", "bricks-gray.gif",
                           "animated-red-blue.gif", "pjw-thumbnail.gif", "artificial/pixel-data-none.gif",
                           "artificial/pixel-data-not-enough.gif", "artificial/pixel-data-too-much-bad-lzw.gif",
                           "artificial/pixel-data-too-much-good-lzw.gif", "artificial/small-frame-interlaced.gif",
                           "artificial/zero-width-frame.gif", "artificial/transparent-index.gif"};
    std::vector<ImageData> images;
    for (const char* name : names) {
        for (ImageData& image : ImagesOf(name, CorpusFile(name))) {
            if (image.minCodeSize <= 11) images.push_back(std::move(image));
        }
    }
    return images;
}

void ExpectAgreement(const std::string& what, int32_t minCodeSize, const Bytes& data,
                     const std::vector<int32_t>& widths, int32_t rowCount, DecodeTrace* plainOut = nullptr) {
    DecodeTrace plain = PlainTrace(minCodeSize, data, widths, rowCount);
    DecodeTrace plugin = PluginTrace(minCodeSize, data, widths, rowCount);
    EXPECT_EQ(TraceDifference(plain, plugin), "") << what;
    if (plainOut != nullptr) *plainOut = std::move(plain);
}

// A plain LZW coder for test images: pixels below 2^minCodeSize, a clear code
// after clearEvery codes (0: never) and, when clearWhenFull, once the table
// is full; otherwise the codes go on at 12 bits with the table as it is.
Bytes EncodeForTest(int32_t minCodeSize, const std::vector<int>& pixels, int clearEvery, bool clearWhenFull = true) {
    CodeWriter writer(minCodeSize);
    writer.clear();
    std::map<std::pair<int, int>, int> table;
    int next = writer.clearCode() + 2, sinceClear = 0;
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        auto found = table.find({prefix, pixels[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.code(prefix);
        sinceClear += 1;
        if (next < 4096) table[{prefix, pixels[i]}] = next++;
        prefix = pixels[i];
        if ((clearWhenFull && next == 4096) || (clearEvery > 0 && sinceClear >= clearEvery)) {
            writer.clear();
            table.clear();
            next = writer.clearCode() + 2;
            sinceClear = 0;
        }
    }
    writer.code(prefix);
    writer.end();
    return writer.bytes();
}

std::vector<int> TestPixels(int kind, int count, int colors, std::mt19937& random) {
    std::vector<int> pixels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case 0: pixels[i] = static_cast<int>(random() % colors); break;                // noise
        case 1: pixels[i] = (i / 37) % colors; break;                                   // runs
        case 2: pixels[i] = random() % 8 == 0 ? static_cast<int>(random() % colors) : 0; break;  // sparse
        default: pixels[i] = 0; break;                                                  // one colour
        }
    }
    return pixels;
}

TEST(LzwDecoderOnTheCorpus, AgreesWithThePlainDecoder) {
    std::vector<ImageData> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "the corpus is absent";
    for (const ImageData& image : images) {
        int32_t width = image.width > 0 ? image.width : 1;
        DecodeTrace plain;
        ExpectAgreement(image.name, image.minCodeSize, image.subBlocks, {width}, image.height + 2, &plain);
        // Rows of other widths cut the strings at other places.
        ExpectAgreement(image.name + ", rows of 7 and 13", image.minCodeSize, image.subBlocks, {7, 13, 7, 1000},
                        image.height + 2);
        // Data cut anywhere: at sixteen places through the data of the
        // smaller images.
        if (image.subBlocks.size() > 100000) continue;
        for (int cut = 1; cut <= 16; ++cut) {
            Bytes shorter(image.subBlocks.begin(), image.subBlocks.begin() + image.subBlocks.size() * cut / 17);
            ExpectAgreement(image.name + ", cut at " + std::to_string(shorter.size()), image.minCodeSize, shorter,
                            {width}, image.height + 2);
        }
    }
}

TEST(LzwDecoder, AgreesOnImagesCodedHere) {
    std::mt19937 random(7);
    int checked = 0;
    // From 2: with a minimum code size of 1 a coder cannot send the first
    // entry's code at the width it then has.
    for (int minCodeSize : {2, 3, 5, 8, 9, 11}) {
        int colors = std::min(1 << minCodeSize, 4096);
        for (int kind = 0; kind < 4; ++kind) {
            for (int clearEvery : {0, 60}) {
                std::vector<int> pixels = TestPixels(kind, 3000, colors, random);
                Bytes codes = EncodeForTest(minCodeSize, pixels, clearEvery);
                for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{255}, {1}, {3, 1, 200, 2}}) {
                    Bytes data = SubBlocksOfSizes(codes, sizes);
                    for (int32_t width : {1, 9, 100, 3000}) {
                        std::string what = "code size " + std::to_string(minCodeSize) + ", kind " +
                                           std::to_string(kind) + ", clear every " + std::to_string(clearEvery) +
                                           ", width " + std::to_string(width);
                        DecodeTrace plain;
                        int32_t rows = 3000 / width + 2;
                        ExpectAgreement(what, minCodeSize, data, {width}, rows, &plain);
                        // The referee itself decodes what was coded.
                        ASSERT_GE(plain.rows.size(), 1u) << what;
                        const Bytes& first = plain.rows.front();
                        for (int32_t x = 0; x < width; ++x) {
                            ASSERT_EQ(first[x], static_cast<uint8_t>(pixels[x])) << what;
                        }
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_EQ(checked, 6 * 4 * 2 * 3 * 4);
}

// Rows far wider than the stage the plug-in's decoder writes its strings to, so
// that it hands a row over in several parts, with strings across the joins;
// and a table that stays full, its codes read at 12 bits with no new entries.
TEST(LzwDecoder, AgreesOnWideRowsAndAFullTable) {
    std::mt19937 random(11);
    for (int kind = 0; kind < 4; ++kind) {
        for (bool clearWhenFull : {true, false}) {
            std::vector<int> pixels = TestPixels(kind, 100000, 256, random);
            Bytes data = SubBlocks(EncodeForTest(8, pixels, 0, clearWhenFull));
            for (int32_t width : {16385, 33333, 100000}) {
                std::string what = "kind " + std::to_string(kind) + (clearWhenFull ? "" : ", table kept full") +
                                   ", width " + std::to_string(width);
                DecodeTrace plain;
                ExpectAgreement(what, 8, data, {width}, 100000 / width + 2, &plain);
                ASSERT_GE(plain.rows.size(), 1u) << what;
                for (int32_t x = 0; x < width; ++x) ASSERT_EQ(plain.rows.front()[x], pixels[x]) << what;
            }
        }
    }
}

// Codes of every kind in any order: literals, entries, the next entry, codes
// beyond the table, clear and end codes anywhere, any first code after a
// clear; the bytes cut short, in sub-blocks of odd sizes, with or without a
// terminator.
TEST(LzwDecoder, AgreesOnRandomCodeStreams) {
    std::mt19937 random(2024);
    int lzwFailures = 0;
    for (int run = 0; run < 1000; ++run) {
        int minCodeSize = static_cast<int>(random() % 12);
        CodeWriter writer(minCodeSize);
        if (random() % 4 != 0) writer.clear();
        int codes = 1 + static_cast<int>(random() % 400);
        for (int i = 0; i < codes; ++i) {
            int choice = static_cast<int>(random() % 100);
            int next = writer.nextCode();
            if (choice < 4) writer.clear();
            else if (choice < 6) writer.end();
            else if (choice < 14) writer.code(std::min(4095, next + static_cast<int>(random() % 3)));
            else if (choice < 20) writer.code(static_cast<int>(random() % 4096) & ((2 << minCodeSize) - 1));
            else writer.code(static_cast<int>(random() % static_cast<unsigned>(next)));
        }
        Bytes bytes = writer.bytes();
        if (random() % 3 == 0 && !bytes.empty()) bytes.resize(random() % bytes.size());
        std::vector<int> sizes = {1 + static_cast<int>(random() % 255), 1 + static_cast<int>(random() % 4)};
        Bytes data = SubBlocksOfSizes(bytes, sizes);
        if (random() % 5 == 0) data.pop_back();
        std::vector<int32_t> widths;
        for (int r = 0; r < 6; ++r) widths.push_back(1 + static_cast<int32_t>(random() % 40));
        DecodeTrace plain;
        ExpectAgreement("random stream " + std::to_string(run), minCodeSize, data, widths, 200, &plain);
        if (!plain.results.empty() && plain.results.back() == FLT_ERR_LZW) ++lzwFailures;
    }
    // The runs reach the stack's guard against cyclic tables.
    EXPECT_GT(lzwFailures, 0);
}

// Before the clear, 6 = 0 0 and 7 = 6 0. After it 7 comes first, so the new 6
// is 7 plus a pixel while 7 keeps its old prefix 6: a cycle.
TEST(LzwDecoder, AgreesOnACyclicTable) {
    Bytes data = SubBlocks(CodeWriter(2).clear().code(0).code(6).code(0).clear().code(7).code(6).code(7).end().bytes());
    DecodeTrace plain;
    ExpectAgreement("cyclic table", 2, data, {50}, 3, &plain);
    ASSERT_FALSE(plain.results.empty());
    EXPECT_EQ(plain.results.back(), FLT_ERR_LZW);
}

TEST(LzwDecoderOnTheCorpus, AgreesOnFlippedBits) {
    std::vector<ImageData> images = CorpusImages();
    if (images.empty()) GTEST_SKIP() << "the corpus is absent";
    std::mt19937 random(99);
    for (const ImageData& image : images) {
        if (image.subBlocks.size() > 20000 || image.subBlocks.empty()) continue;
        for (int variant = 0; variant < 40; ++variant) {
            Bytes data = image.subBlocks;
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
                data[random() % data.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            ExpectAgreement(image.name + ", flipped bits " + std::to_string(variant), image.minCodeSize, data,
                            {image.width > 0 ? image.width : 1}, image.height + 2);
        }
    }
}

}  // namespace
