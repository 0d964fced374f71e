/*
 * Builds GIF streams by appending bytes in the order the methods are called. The block methods
 * reduce their fields to byte() and word(), and variable-length data goes through SubBlocks().
 * Pixels reach the stream by way of LiteralCodeStream(), which chooses the codes, and PackCodes(),
 * which turns them into bytes. For an interlaced image the caller reorders the pixels with
 * InterlacePixels() first, as the builder sets the flag but leaves the rows alone.
 */
#include "tests/support/gif_builder.h"

#include <algorithm>

std::vector<Rgb> TestPalette(int entries) {
    std::vector<Rgb> palette;
    for (int i = 0; i < entries; ++i) {
        // The values wrap at 256. Entry 3 is red 22, green 252, blue 53; green alone keeps up to
        // 256 entries distinct.
        palette.push_back(Rgb{static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>((i * 37) ^ 0x5A)});
    }
    return palette;
}

// New codes enter above the bits still waiting, and full bytes leave from the bottom. The 3-bit
// codes 4, 1 and 5 add up to 4 + 8 + 320 = 0x14C, which goes out as 0x4C, 0x01. Values aren't
// masked, so each must fit its width.
Bytes PackCodes(const std::vector<Code>& codes) {
    Bytes out;
    uint32_t buffer = 0;
    int bits = 0;
    for (const Code& code : codes) {
        buffer |= static_cast<uint32_t>(code.value) << bits;
        bits += code.width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    }
    // The last partial byte is filled up with zero bits.
    if (bits > 0) out.push_back(static_cast<uint8_t>(buffer));
    return out;
}

// With the default chunk, 300 bytes become a 255-byte block, a 45-byte block and the zero
// terminator. Empty data gives the terminator alone. The chunk must be from 1 to 255, since the
// size is written as one byte and the loop advances by it.
Bytes SubBlocks(const Bytes& data, int chunk) {
    Bytes out;
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t size = std::min<size_t>(chunk, data.size() - at);
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), data.begin() + at, data.begin() + at + size);
    }
    out.push_back(0);
    return out;
}

Bytes LiteralCodeStream(int minCodeSize, const Bytes& pixels) {
    int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    // After a clear, k literals add k - 1 entries; the width stays while the
    // next entry stays below 2^width = 2 x clear.
    int perClear = clear - 2 > 1 ? clear - 2 : 1;
    // With a minimum code size of 8, clear is 256 and the first free entry is 258. A run of 254
    // literals adds 253 entries, so the next one is 511 and 9 bits still suffice.
    std::vector<Code> codes;
    int run = 0;
    for (uint8_t pixel : pixels) {
        if (run == 0) codes.push_back(Code{clear, width});
        // The mask keeps a pixel from turning into the clear code, the end code or a table entry.
        codes.push_back(Code{pixel & (clear - 1), width});
        run = (run + 1) % perClear;
    }
    if (pixels.empty()) codes.push_back(Code{clear, width});
    codes.push_back(Code{clear + 1, width});
    return PackCodes(codes);
}

// Five entries give field 2, a table of 8. The field stops at 7, the largest value three bits
// hold, which stands for 256 entries.
int TableSizeField(int entries) {
    int field = 0;
    while ((2 << field) < entries && field < 7) ++field;
    return field;
}

GifBuilder& GifBuilder::header(const std::string& version) { return signature("GIF" + version); }

GifBuilder& GifBuilder::signature(const std::string& sixBytes) {
    bytes_.insert(bytes_.end(), sixBytes.begin(), sixBytes.end());
    return *this;
}

GifBuilder& GifBuilder::screen(int width, int height, int globalEntries, int background, int aspect) {
    uint8_t flags = 0;
    if (globalEntries > 0) {
        int field = TableSizeField(globalEntries);
        // The field goes in twice, as the colour resolution in bits 4 to 6 and as the table size
        // in bits 0 to 2. Four entries give 0x91. The table itself isn't written here, so
        // colorTable() has to follow.
        flags = static_cast<uint8_t>(0x80 | (field << 4) | field);
    }
    return screenFlags(width, height, flags, background, aspect);
}

GifBuilder& GifBuilder::screenFlags(int width, int height, uint8_t flags, int background, int aspect) {
    word(static_cast<uint16_t>(width));
    word(static_cast<uint16_t>(height));
    byte(flags);
    byte(static_cast<uint8_t>(background));
    byte(static_cast<uint8_t>(aspect));
    return *this;
}

GifBuilder& GifBuilder::colorTable(const std::vector<Rgb>& entries) {
    int field = TableSizeField(static_cast<int>(entries.size()));
    int size = 2 << field;
    // A table must have exactly the size its field announces, so it is padded with black: five
    // colours are written as eight entries. Colours past 256 are left out.
    for (int i = 0; i < size; ++i) {
        Rgb rgb = i < static_cast<int>(entries.size()) ? entries[i] : Rgb{0, 0, 0};
        byte(rgb.red);
        byte(rgb.green);
        byte(rgb.blue);
    }
    return *this;
}

GifBuilder& GifBuilder::graphicControl(uint8_t packed, uint16_t delay, uint8_t transparentIndex) {
    byte(0x21);
    byte(0xF9);
    byte(4);
    byte(packed);
    word(delay);
    byte(transparentIndex);
    byte(0);
    return *this;
}

GifBuilder& GifBuilder::comment(const std::string& text, int chunk) {
    byte(0x21);
    byte(0xFE);
    return bytes(SubBlocks(Bytes(text.begin(), text.end()), chunk));
}

GifBuilder& GifBuilder::loop(uint16_t count) {
    // The sub-block holds an id of 1 and then the count, low byte first: 300 is written as 1,
    // 0x2C, 0x01.
    Bytes data = {1, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
    return application("NETSCAPE2.0", data);
}

GifBuilder& GifBuilder::application(const std::string& identifier, const Bytes& data) {
    byte(0x21);
    byte(0xFF);
    // The identifier has its own length-prefixed block ahead of the data's sub-blocks. Its real
    // length is written, so an identifier that isn't the usual 11 bytes still gives a consistent
    // block.
    byte(static_cast<uint8_t>(identifier.size()));
    bytes(Bytes(identifier.begin(), identifier.end()));
    return bytes(SubBlocks(data));
}

GifBuilder& GifBuilder::plainText(int left, int top, int gridWidth, int gridHeight, int cellWidth, int cellHeight,
                                  int foreground, int background, const std::string& text) {
    byte(0x21);
    byte(0x01);
    byte(12);
    word(static_cast<uint16_t>(left));
    word(static_cast<uint16_t>(top));
    word(static_cast<uint16_t>(gridWidth));
    word(static_cast<uint16_t>(gridHeight));
    byte(static_cast<uint8_t>(cellWidth));
    byte(static_cast<uint8_t>(cellHeight));
    byte(static_cast<uint8_t>(foreground));
    byte(static_cast<uint8_t>(background));
    return bytes(SubBlocks(Bytes(text.begin(), text.end())));
}

GifBuilder& GifBuilder::imageDescriptor(int left, int top, int width, int height, bool interlaced,
                                        int localEntries) {
    uint8_t flags = interlaced ? 0x40 : 0;
    // An interlaced image with four local entries gets 0x40 | 0x80 | 1 = 0xC1. Unlike screen(),
    // this method also writes the table.
    if (localEntries > 0) flags |= static_cast<uint8_t>(0x80 | TableSizeField(localEntries));
    imageDescriptorFlags(left, top, width, height, flags);
    if (localEntries > 0) colorTable(localEntries);
    return *this;
}

GifBuilder& GifBuilder::imageDescriptorFlags(int left, int top, int width, int height, uint8_t flags) {
    byte(0x2C);
    word(static_cast<uint16_t>(left));
    word(static_cast<uint16_t>(top));
    word(static_cast<uint16_t>(width));
    word(static_cast<uint16_t>(height));
    byte(flags);
    return *this;
}

GifBuilder& GifBuilder::imageData(int minCodeSize, const Bytes& codeStream, int chunk) {
    byte(static_cast<uint8_t>(minCodeSize));
    return bytes(SubBlocks(codeStream, chunk));
}

// The number of pixels isn't compared with width x height, so a test can store too few or too
// many.
GifBuilder& GifBuilder::image(int width, int height, const Bytes& storedPixels, int minCodeSize, bool interlaced,
                              int localEntries, int left, int top) {
    imageDescriptor(left, top, width, height, interlaced, localEntries);
    return imageData(minCodeSize, LiteralCodeStream(minCodeSize, storedPixels));
}

GifBuilder& GifBuilder::trailer() { return byte(0x3B); }

GifBuilder& GifBuilder::byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

GifBuilder& GifBuilder::bytes(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

GifBuilder& GifBuilder::word(uint16_t value) {
    byte(static_cast<uint8_t>(value & 0xFF));
    return byte(static_cast<uint8_t>(value >> 8));
}

std::vector<int> InterlacedRowOrder(int height) {
    std::vector<int> order;
    const int starts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    // The four passes together visit each row once. For height 10 the order is 0, 8, then 4, then
    // 2, 6, then 1, 3, 5, 7, 9; a pass that starts beyond the height adds nothing.
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = starts[pass]; row < height; row += steps[pass]) order.push_back(row);
    }
    return order;
}

// The pixels must cover width x height, because whole rows are copied without a bounds check.
Bytes InterlacePixels(const Bytes& pixels, int width, int height) {
    Bytes stored;
    for (int row : InterlacedRowOrder(height)) {
        stored.insert(stored.end(), pixels.begin() + static_cast<size_t>(row) * width,
                      pixels.begin() + static_cast<size_t>(row + 1) * width);
    }
    return stored;
}
