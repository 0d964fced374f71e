/*
 * Reads a GIF back into its parts and decoded pixels, so that written files can be checked without
 * the plug-in's own reader. ReadGifFile() moves a Cursor through the blocks, collects extensions
 * until an image claims them and gives the joined image data to DecodeLzw(). Structural faults end
 * the reading and are named in the file's failure, while a code stream fault is kept with its
 * image and reading goes on.
 */
#include "tests/support/gif_reading.h"

namespace {

struct Cursor {
    const Bytes& bytes;
    size_t at = 0;
    bool take(size_t count, Bytes* out) {
        // The cursor never passes the end, so this subtraction can't wrap, whereas at + count
        // could. A failed take leaves the position unchanged.
        if (bytes.size() - at < count) return false;
        if (out != nullptr) out->assign(bytes.begin() + at, bytes.begin() + at + count);
        at += count;
        return true;
    }
    bool byte(uint8_t* value) {
        if (at >= bytes.size()) return false;
        *value = bytes[at++];
        return true;
    }
    // A sub-block chain, its data joined.
    bool chain(Bytes* data, std::vector<size_t>* sizes) {
        for (;;) {
            uint8_t size = 0;
            if (!byte(&size)) return false;
            if (size == 0) return true;
            Bytes piece;
            if (!take(size, &piece)) return false;
            if (data != nullptr) data->insert(data->end(), piece.begin(), piece.end());
            if (sizes != nullptr) sizes->push_back(size);
        }
    }
};

}  // namespace

ReadGif ReadGifFile(const Bytes& bytes) {
    ReadGif gif;
    Cursor in{bytes};
    // The 13 bytes are the 6-byte signature and the 7-byte screen descriptor, which puts the flags
    // at index 10. The version after "GIF" isn't checked.
    if (!in.take(13, &gif.screen) || gif.screen[0] != 'G' || gif.screen[1] != 'I' || gif.screen[2] != 'F') {
        gif.failure = "no GIF header";
        return gif;
    }
    if (gif.screen[10] & 0x80) {
        // Three bytes per colour times 2^(field + 1) colours: field 1 gives 3 << 2 = 12 bytes,
        // four colours.
        if (!in.take(3u << ((gif.screen[10] & 7) + 1), &gif.globalTable)) {
            gif.failure = "global table cut short";
            return gif;
        }
    }
    // Holds the extensions seen since the last image. The next image descriptor takes them over
    // and starts an empty set, so what remains at the trailer came after the last image.
    ReadImage pending;
    for (;;) {
        size_t offset = in.at;
        uint8_t introducer = 0;
        if (!in.byte(&introducer)) {
            gif.failure = "no trailer";
            return gif;
        }
        if (introducer == 0x3B) {
            gif.trailerOffset = offset;
            gif.commentsAfterLastImage = pending.comments;
            gif.parsed = true;
            return gif;
        }
        if (introducer == 0x21) {
            uint8_t label = 0;
            Bytes data;
            if (!in.byte(&label) || !in.chain(&data, nullptr)) {
                gif.failure = "extension cut short";
                return gif;
            }
            if (label == 0xF9) pending.graphicControl = data;
            if (label == 0xFE) pending.comments.push_back(std::string(data.begin(), data.end()));
            if (label == 0x01) pending.plainTexts += 1;
            if (label == 0xFF) {
                pending.applications += 1;
                // The chain joins the 11-byte identifier with the 3 data bytes, hence 14. Index 11
                // is the sub-block id and the count follows, low byte first: 0x2C, 0x01 reads as
                // 300.
                if (data.size() == 14 && std::string(data.begin(), data.begin() + 11) == "NETSCAPE2.0") {
                    gif.looping = true;
                    gif.loopCount = data[12] | data[13] << 8;
                }
            }
            continue;
        }
        if (introducer != 0x2C) {
            gif.failure = "byte " + std::to_string(introducer) + " at " + std::to_string(offset);
            return gif;
        }
        ReadImage image = pending;
        pending = ReadImage();
        image.offset = offset;
        uint8_t minCodeSize = 0;
        Bytes data;
        bool whole = in.take(9, &image.descriptor);
        if (whole && (image.descriptor[8] & 0x80)) {
            whole = in.take(3u << ((image.descriptor[8] & 7) + 1), &image.localTable);
        }
        whole = whole && in.byte(&minCodeSize) && in.chain(&data, &image.subBlockSizes);
        if (!whole) {
            gif.failure = "image cut short";
            return gif;
        }
        image.minCodeSize = minCodeSize;
        image.pixels = DecodeLzw(minCodeSize, data, &image.decodeFailure);
        gif.images.push_back(image);
    }
}

// Rebuilds the string table as it reads the codes. On a fault it describes the problem in failure,
// which must not be null, and returns the pixels decoded so far.
Bytes DecodeLzw(int minCodeSize, const Bytes& data, std::string* failure) {
    if (minCodeSize < 1 || minCodeSize > 11) {
        *failure = "minimum code size " + std::to_string(minCodeSize);
        return {};
    }
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<Bytes> table;
    auto reset = [&] {
        // The clear and end codes get empty slots so that a code is also its index in the table.
        // The first real entry is then clear + 2.
        table.assign(clear + 2, Bytes());
        for (int i = 0; i < clear; ++i) table[i] = Bytes{static_cast<uint8_t>(i)};
    };
    reset();
    int width = minCodeSize + 1;
    size_t bit = 0;
    int previous = -1;
    Bytes out;
    for (;;) {
        // A code must be complete before it is read, which also keeps the bit loop below inside
        // data.
        if (bit + width > data.size() * 8) {
            *failure = "the data ends without an end code";
            return out;
        }
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) return out;
        Bytes entry;
        if (code < static_cast<int>(table.size()) && (code >= clear + 2 || code < clear)) {
            entry = table[code];
            // Each code after the first following a clear adds the previous string plus the first
            // pixel of this one. A full table of 4096 entries stays as it is until the next clear
            // code.
            if (previous >= 0 && table.size() < 4096) {
                Bytes grown = table[previous];
                grown.push_back(entry[0]);
                table.push_back(grown);
            }
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            // The code names the entry that is just about to be added, so its string is the
            // previous one with its own first pixel repeated. With minimum code size 2, the codes
            // 4, 1, 6, 5 give 1 and then 1, 1.
            entry = table[previous];
            entry.push_back(entry[0]);
            if (table.size() < 4096) table.push_back(entry);
        } else {
            *failure = "code " + std::to_string(code) + " not in the table";
            return out;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = code;
        // The codes widen once the table has used up the current width: at 512 entries 9 bits
        // become 10. They stop at 12 bits, the limit of the format.
        if (static_cast<int>(table.size()) == (1 << width) && width < 12) width += 1;
    }
}

// The result includes the sub-block framing but not the minimum code size byte. For size 2 and
// pixel 1 it is 2, 0x4C, 0x01, 0. The pixel must be below the clear code, as it isn't masked.
Bytes OnePixelData(int minCodeSize, uint8_t pixel) {
    int width = minCodeSize + 1;
    int clear = 1 << minCodeSize;
    return SubBlocks(PackCodes({{clear, width}, {pixel, width}, {clear + 1, width}}));
}
