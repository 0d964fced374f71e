// The encoder against the plain one it replaced: on every page the same
// result, bytes, stream writes and row fetches. The pages lean on what the
// encoder does differently: its packed table, its caches of runs and of
// two-colour rows, the switch between them row by row, and the key 0 (pixel
// 0 after code 0) that ends a probe like an empty slot.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/encode/encoder_host.h"
#include "tests/encode/plain_lzw_encoder.h"

namespace {

class Pixels {
public:
    explicit Pixels(uint32_t seed) : state_(seed | 1) {}
    uint32_t below(uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ >> 8) % bound;
    }

private:
    uint32_t state_;
};

// Runs of 1 to maxRun pixels; a run is 0 zeroPercent of the time, else any
// colour.
TestImage RunImage(int32_t width, int32_t height, int32_t colors, int32_t maxRun, int32_t zeroPercent,
                   uint32_t seed) {
    TestImage image{width, height, Bytes(static_cast<size_t>(width) * height)};
    Pixels random(seed);
    size_t at = 0;
    while (at < image.pixels.size()) {
        uint8_t value = static_cast<uint8_t>(static_cast<int32_t>(random.below(100)) < zeroPercent
                                                 ? 0
                                                 : random.below(static_cast<uint32_t>(colors)));
        size_t run = 1 + random.below(static_cast<uint32_t>(maxRun));
        for (size_t i = 0; i < run && at < image.pixels.size(); ++i) image.pixels[at++] = value;
    }
    return image;
}

// Rows taken in turn from two pages of the same size.
TestImage AlternateRows(const TestImage& even, const TestImage& odd) {
    TestImage image = even;
    for (int32_t y = 1; y < image.height; y += 2) {
        std::copy_n(odd.pixels.begin() + static_cast<size_t>(y) * odd.width, odd.width,
                    image.pixels.begin() + static_cast<size_t>(y) * image.width);
    }
    return image;
}

// The slot where the table of 5003 slots enters a key absent from it, when
// no key is 0: the first empty slot of the key's probe.
int FreeSlot(const std::vector<int>& slots, int pixel, int prefix) {
    int slot = (pixel << 4) ^ prefix;
    int displacement = slot == 0 ? 1 : 5003 - slot;
    while (slots[slot] >= 0) {
        slot -= displacement;
        if (slot < 0) slot += 5003;
    }
    return slot;
}

// Pixels 1 and 255 at random until the miss that assigns code 4095 comes on
// a pixel that also begins the string of code 4095; then the rest of that
// string, which finds code 4095, and pixel 255, whose look-up after code 4095
// no string of the table answers, at a first slot (15) left empty; then 255
// to the end of the page. The complete string table of plain LZW gives the
// codes, as no pixel is 0.
TestImage PixelAfterCode4095(int32_t width) {
    const int lastLookUpSlot = (255 << 4) ^ 4095;
    for (uint32_t seed = 1;; ++seed) {
        Pixels random(seed);
        std::map<std::pair<int, int>, int> table;  // (prefix, pixel) -> code
        std::map<int, Bytes> strings;              // code -> its pixels
        std::vector<int> slots(5003, -1);          // the keys of the hash
        Bytes pixels;
        auto pick = [&random]() { return static_cast<uint8_t>(random.below(2) ? 255 : 1); };
        pixels.push_back(pick());
        int prefix = pixels[0];
        int nextCode = 258;
        while (nextCode < 4096) {
            uint8_t pixel = pick();
            pixels.push_back(pixel);
            auto found = table.find({prefix, pixel});
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            Bytes string = prefix < 256 ? Bytes{static_cast<uint8_t>(prefix)} : strings[prefix];
            string.push_back(pixel);
            strings[nextCode] = string;
            slots[FreeSlot(slots, pixel, prefix)] = (pixel << 12) + prefix;
            table[{prefix, pixel}] = nextCode++;
            prefix = pixel;
        }
        const Bytes& last = strings[4095];
        if (last[0] != pixels.back() || slots[lastLookUpSlot] >= 0) continue;
        pixels.insert(pixels.end(), last.begin() + 1, last.end());
        pixels.push_back(255);
        int32_t height = static_cast<int32_t>((pixels.size() + width - 1) / width);
        pixels.resize(static_cast<size_t>(width) * height, 255);
        return TestImage{width, height, pixels};
    }
}

struct Page {
    std::string name;
    TestImage image;
    int minCodeSize;
    bool interlaced;
};

std::vector<Page> Pages() {
    std::vector<Page> pages;
    for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
        int colors = 1 << minCodeSize;
        std::string size = std::to_string(minCodeSize);
        pages.push_back({"random " + size, RandomImage(256, 256, colors, 10 + minCodeSize), minCodeSize, false});
        pages.push_back({"runs " + size, RunImage(512, 200, colors, 40, 30, 20 + minCodeSize), minCodeSize, false});
        pages.push_back({"short runs, many zeros " + size, RunImage(300, 300, colors, 3, 60, 30 + minCodeSize),
                         minCodeSize, false});
        pages.push_back({"runs and noise, row by row " + size,
                         AlternateRows(RunImage(400, 160, colors, 60, 20, 40 + minCodeSize),
                                       RandomImage(400, 160, colors, 50 + minCodeSize)),
                         minCodeSize, false});
        pages.push_back(
            {"runs, interlaced " + size, RunImage(333, 97, colors, 20, 40, 60 + minCodeSize), minCodeSize, true});
    }
    // Two-colour rows take the pair cache, rows of four colours the table.
    pages.push_back({"two and four colours, row by row",
                     AlternateRows(RandomImage(500, 300, 2, 71), RandomImage(500, 300, 4, 72)), 2, false});
    pages.push_back({"two colours, mostly 0", RunImage(640, 480, 2, 5, 70, 73), 2, false});
    pages.push_back({"zeros with specks", RunImage(800, 600, 256, 200, 97, 74), 8, false});
    pages.push_back({"zeros with specks, two colours", RunImage(800, 600, 2, 50, 90, 75), 2, false});
    pages.push_back({"flat 0", FlatImage(1000, 700, 0), 8, false});
    pages.push_back({"column", RunImage(1, 6000, 4, 6, 40, 76), 2, false});
    pages.push_back({"one row", RunImage(20000, 1, 256, 30, 20, 77), 8, false});
    pages.push_back({"pixel 255 after code 4095", PixelAfterCode4095(1000), 8, false});
    // Rows where nearly every pixel is a miss take the loop that judges four
    // slots of a probe at once; the zeros put the key 0 on the probes of
    // other keys.
    pages.push_back({"noise with zeros", RunImage(700, 400, 256, 1, 8, 78), 8, false});
    pages.push_back({"noise with zeros, 5 bits", RunImage(500, 300, 32, 1, 8, 79), 5, false});
    // Row 0, all misses: 16 1 takes slot 0, so 0 0 (the key 0) goes on to
    // slot 5002; 21 157 takes slot 2501. Row 1 follows it in the loop of four
    // slots at once: 5 156, of first slot 2501, finds the key 0 second on its
    // probe and is entered over it, so that 0 0 misses again.
    pages.push_back(
        {"key 0 second on a probe", TestImage{6, 2, {16, 1, 0, 0, 21, 157, 5, 156, 0, 0, 7, 7}}, 8, false});
    return pages;
}

void ExpectSameAsPlain(EncoderHost& fast, EncoderHost& plain) {
    plain.encode = PlainLzwEncodeImage;
    int32_t fastResult = fast.run();
    int32_t plainResult = plain.run();
    EXPECT_EQ(fastResult, plainResult);
    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.writes, plain.writes);
    EXPECT_EQ(fast.fetchedRows, plain.fetchedRows);
    EXPECT_EQ(fast.allocations, 0);
}

TEST(LzwEncoderDifferential, WritesWhatThePlainEncoderWrites) {
    for (const Page& page : Pages()) {
        SCOPED_TRACE(page.name);
        EncoderHost fast(page.image, page.minCodeSize);
        EncoderHost plain(page.image, page.minCodeSize);
        fast.interlaced = plain.interlaced = page.interlaced;
        ExpectSameAsPlain(fast, plain);
    }
}

// Pixel 255 after code 4095 misses, as the plain LZW table says.
TEST(LzwEncoderDifferential, Code4095FollowedByPixel255IsAMiss) {
    TestImage image = PixelAfterCode4095(1000);
    EncoderHost host(image, 8);
    ASSERT_EQ(host.run(), FLT_OK);
    EXPECT_EQ(host.output, Packets(PackCodes(ReferenceCodes(8, image.pixels))));
}

// A failed fetch or a short write stops both at the same point, on rows of
// runs and on rows of noise.
TEST(LzwEncoderDifferential, StopsWhereThePlainEncoderStops) {
    const TestImage runs = RunImage(700, 90, 256, 12, 30, 81);
    const TestImage noise = RunImage(700, 90, 256, 1, 8, 82);
    struct Case {
        const char* name;
        const TestImage* image;
        int32_t failFetch;
        int32_t failWrite;  // the nth write, counted from 1
    };
    const Case cases[] = {
        {"runs, fetch of row 40", &runs, 40, 0},   {"runs, write 7", &runs, -1, 7},
        {"runs, write 8", &runs, -1, 8},           {"runs, write 151", &runs, -1, 151},
        {"noise, fetch of row 40", &noise, 40, 0}, {"noise, write 9", &noise, -1, 9},
        {"noise, write 151", &noise, -1, 151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestImage& image = *c.image;
        EncoderHost fast(image, 8);
        EncoderHost plain(image, 8);
        for (EncoderHost* host : {&fast, &plain}) {
            host->failFetch = c.failFetch;
            host->failResult = -7;
            if (c.failWrite > 0) host->writeFaults.push_back(StreamFault{StreamOp::Write, false, c.failWrite, 0});
        }
        ExpectSameAsPlain(fast, plain);
    }
}

}  // namespace
