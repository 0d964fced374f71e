// A byte builder for GIF fixtures: a test writes the blocks it wants, in
// stream order, and gets the bytes. Nothing here checks the grammar, so broken
// streams are as easy to make as sound ones.
#ifndef GIFFLT_TESTS_GIF_BUILDER_H
#define GIFFLT_TESTS_GIF_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t red, green, blue;
};

// A colour table of n entries with distinct, predictable colours.
std::vector<Rgb> TestPalette(int entries);

// Codes packed least significant bit first, each with its own width.
struct Code {
    int value;
    int width;
};
Bytes PackCodes(const std::vector<Code>& codes);

// Data cut into sub-blocks of at most chunk bytes, with the terminator.
Bytes SubBlocks(const Bytes& data, int chunk = 255);

// A code stream for the pixels that any GIF decoder reads back exactly: every
// pixel a literal code, with a clear code before the table would widen the
// codes. Starts with a clear code and ends with the end code.
Bytes LiteralCodeStream(int minCodeSize, const Bytes& pixels);

class GifBuilder {
public:
    GifBuilder& header(const std::string& version = "89a");
    GifBuilder& signature(const std::string& sixBytes);
    // Screen descriptor; with a table, its size field is chosen from entries.
    GifBuilder& screen(int width, int height, int globalEntries = 0, int background = 0, int aspect = 0);
    GifBuilder& screenFlags(int width, int height, uint8_t flags, int background = 0, int aspect = 0);
    GifBuilder& colorTable(const std::vector<Rgb>& entries);
    GifBuilder& colorTable(int entries) { return colorTable(TestPalette(entries)); }

    GifBuilder& graphicControl(uint8_t packed, uint16_t delay, uint8_t transparentIndex);
    GifBuilder& comment(const std::string& text, int chunk = 255);
    GifBuilder& loop(uint16_t count);
    GifBuilder& application(const std::string& identifier, const Bytes& data);
    GifBuilder& plainText(int left, int top, int gridWidth, int gridHeight, int cellWidth, int cellHeight,
                          int foreground, int background, const std::string& text);

    // An image descriptor; with localEntries > 0 a local table follows.
    GifBuilder& imageDescriptor(int left, int top, int width, int height, bool interlaced = false,
                                int localEntries = 0);
    GifBuilder& imageDescriptorFlags(int left, int top, int width, int height, uint8_t flags);
    // The minimum code size byte and the data's sub-blocks.
    GifBuilder& imageData(int minCodeSize, const Bytes& codeStream, int chunk = 255);
    // A whole image: descriptor, optional local table and literal-coded data.
    // The pixels are in stored order (interlaced pages store rows in passes).
    GifBuilder& image(int width, int height, const Bytes& storedPixels, int minCodeSize = 8,
                      bool interlaced = false, int localEntries = 0, int left = 0, int top = 0);
    GifBuilder& trailer();

    GifBuilder& byte(uint8_t value);
    GifBuilder& bytes(const Bytes& more);
    GifBuilder& word(uint16_t value);

    size_t size() const { return bytes_.size(); }
    const Bytes& build() const { return bytes_; }

private:
    Bytes bytes_;
};

// The table size field for a table of n entries (the smallest k with
// 2^(k+1) >= n).
int TableSizeField(int entries);

// The rows of an interlaced page in stored order: for each stored position,
// the image row it holds.
std::vector<int> InterlacedRowOrder(int height);

// Pixels rearranged from top-to-bottom order into interlaced stored order.
Bytes InterlacePixels(const Bytes& pixels, int width, int height);

#endif
