/*
 * Runs an LZW encoder the way a save would and works out separately what it should write. run()
 * packs the page into bitmap rows, fills the descriptors and the request, and calls the encoder
 * through a function pointer, so one host can drive either encoder. The encoder pulls its rows
 * back through FetchRow, which finds its host in callbackParam1, and its output goes to an
 * in-memory stream. Faults and layout are set before run(), and the recorded results are read
 * after it. The free functions build pages and the expected codes, packets and GIF.
 */
#include "tests/encode/encoder_host.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "encode/lzw_encoder.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/thread_settings.h"
#include "host/pixkern/pixkern_control.h"

namespace {

// Marker values that FetchRow compares with what arrives, so an argument dropped or swapped on the
// way shows in badFetchArguments.
const uint32_t SAVE_FLAGS = 0x1234;
const uint32_t CALLBACK_PARAM2 = 0xC0FFEE;

// A row of one index per byte packed most significant bits first.
Bytes PackBits(const uint8_t* pixels, int32_t width, int32_t bits, int32_t bytesPerLine, uint8_t padding) {
    Bytes row(bytesPerLine, padding);
    if (bits == 8) {
        std::copy(pixels, pixels + width, row.begin());
        return row;
    }
    // Bits are ORed in below, so the bytes that hold pixels must start at 0, while the bytes after
    // them keep the padding. Five pixels of 4 bits clear (20 + 7) / 8 = 3 bytes, and the unused
    // low half of the third stays 0.
    std::fill(row.begin(), row.begin() + (static_cast<int64_t>(width) * bits + 7) / 8, 0);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t b = 0; b < bits; ++b) {
            int64_t bit = static_cast<int64_t>(x) * bits + b;
            // With 4 bits per pixel, value 5 at x = 1 sets bits 5 and 7 of the row: 0x04 and 0x01
            // in byte 0.
            if ((pixels[x] >> (bits - 1 - b)) & 1) row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
    }
    return row;
}

}  // namespace

// Values run from lowest to colors - 1, so colors must exceed lowest. The xorshift state would
// stay 0 forever if it began there, hence seed | 1, which makes seeds 2 and 3 give the same page.
// The digests of the large pages depend on this exact sequence.
TestImage RandomImage(int32_t width, int32_t height, int32_t colors, uint32_t seed, int32_t lowest) {
    TestImage image{width, height, Bytes(static_cast<size_t>(width) * height)};
    uint32_t state = seed | 1;
    for (uint8_t& pixel : image.pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = static_cast<uint8_t>(lowest + (state >> 8) % static_cast<uint32_t>(colors - lowest));
    }
    return image;
}

TestImage FlatImage(int32_t width, int32_t height, uint8_t value) {
    return TestImage{width, height, Bytes(static_cast<size_t>(width) * height, value)};
}

TestImage GradientImage(int32_t width, int32_t height, int32_t colors) {
    TestImage image{width, height, Bytes(static_cast<size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            image.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + y) % colors);
        }
    }
    return image;
}

EncoderHost::EncoderHost(const TestImage& page, int32_t minCodeSize)
    : image(page), minCodeSize(minCodeSize), encode(LzwEncodeImage) {}

int32_t FLT_CALL EncoderHost::FetchRow(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                       int32_t rowIndex, int32_t rowCount, uint32_t saveFlags,
                                       uint32_t callbackParam1, uint32_t callbackParam2, PaletteInfo* paletteInfo) {
    EncoderHost* host = reinterpret_cast<EncoderHost*>(static_cast<uintptr_t>(callbackParam1));
    // Taken before the row is recorded, so fetches number from 0 and a failing fetch still appears
    // in fetchedRows.
    int32_t fetch = static_cast<int32_t>(host->fetchedRows.size());
    host->fetchedRows.push_back(rowIndex);
    if (bitmap != &host->bitmap_ || prepared != &host->prepared_ || rowCount != 1 || saveFlags != SAVE_FLAGS ||
        callbackParam2 != CALLBACK_PARAM2 || paletteInfo != &host->paletteInfo_) {
        ++host->badFetchArguments;
    }
    if (fetch == host->failFetch) return host->failResult;
    if (rowIndex < 0 || rowIndex >= static_cast<int32_t>(host->storedRows_.size())) return -1000;
    const Bytes& row = host->storedRows_[rowIndex];
    std::memcpy(rowBuffer, row.data(), row.size());
    return 1;
}

int32_t EncoderHost::run() {
    const int32_t width = image.width;
    const int32_t height = image.height;
    // The prepared bitmap may be wider than the page: its extra pixels are 0.
    const int32_t preparedWidth = width + preparedExtra;
    int32_t bytesPerLine = BytesPerLine(preparedWidth, 1, preparedWidth, preparedBits);
    storedRows_.clear();
    for (int32_t row = 0; row < height + preparedExtra; ++row) {
        // Stored bottom first, a page of 3 rows puts y = 2 in row 0. Extra rows then get a
        // negative y, or y >= height when stored top first, and stay 0 either way.
        int32_t y = rowOrder == ROW_ORDER_BOTTOM_FIRST ? height - 1 - row : row;
        Bytes pixels(preparedWidth, 0);
        if (y >= 0 && y < height) {
            std::copy_n(image.pixels.begin() + static_cast<size_t>(y) * width, width, pixels.begin());
        }
        storedRows_.push_back(PackBits(pixels.data(), preparedWidth, preparedBits, bytesPerLine, rowPadding));
    }

    bitmap_.width = width;
    bitmap_.height = height;
    bitmap_.bitsPerPixel = 8;
    bitmap_.bytesPerLine = BytesPerLine(width, 1, width, 8);
    bitmap_.rowOrder = rowOrder;
    prepared_.width = preparedWidth;
    prepared_.height = height + preparedExtra;
    prepared_.bitsPerPixel = preparedBits;
    prepared_.bytesPerLine = bytesPerLine;
    // Stays top first even when the stored rows run bottom first; only bitmap_ carries the order
    // chosen by the test.
    prepared_.rowOrder = ROW_ORDER_TOP_FIRST;
    options_.optionFlags = interlaced ? static_cast<uint32_t>(OPT_INTERLACE) : 0u;
    request_.bitmap = &bitmap_;
    request_.bitsPerPixel = minCodeSize;
    request_.saveFlags = SAVE_FLAGS;
    request_.callbackParam1 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    request_.callbackParam2 = CALLBACK_PARAM2;
    request_.fetchRow = FetchRow;
    request_.options = &options_;

    // The row buffer as the save sizes it: the widest of the two rows and the
    // prepared width.
    size_t rowBytes = std::max<size_t>({static_cast<size_t>(std::max(preparedWidth, 0)),
                                        static_cast<size_t>(bitmap_.bytesPerLine), static_cast<size_t>(bytesPerLine)});
    Bytes rowBuffer(rowBytes);
    // As a kernel block comes: whatever the encoder reads before it writes is
    // this pattern.
    std::vector<int32_t> hashKeys(LZW_HASH_SIZE, 0x5A5A5A5A);
    std::vector<int32_t> hashCodes(LZW_HASH_SIZE, 0x5A5A5A5A);

    MemoryFiles files;
    InstallSettings(files.settings());
    request_.threadSettings = files.settings();
    int32_t stream = StreamOpen("page.lzw", STREAM_MODE_READ_WRITE | STREAM_MODE_CREATE,
                                STREAM_PERMIT_READ | STREAM_PERMIT_WRITE);
    for (const StreamFault& fault : writeFaults) files.planFault(fault);

    LzwEncoder encoder{};
    encoder.maxCodeSize = LZW_MAX_CODE_BITS;
    encoder.codeLimit = LZW_CODE_LIMIT;
    // Changes only what the record says: both hash arrays have LZW_HASH_SIZE entries whatever is
    // asked for.
    encoder.hashSize = hashSize;
    encoder.bitBuffer = 0;
    encoder.bitCount = 0;
    fetchedRows.clear();
    badFetchArguments = 0;
    PixkernFailAllocation(0);
    Bytes writerBuffer(static_cast<size_t>(writerBytes));
    StreamWriter writer;
    StreamWriterInit(&writer, stream, writerBuffer.data(), writerBytes, 0);
    int32_t result = encode(&request_, &encoder, minCodeSize + 1, &writer, &bitmap_, &prepared_, rowBuffer.data(),
                            request_.saveFlags, request_.callbackParam1, request_.callbackParam2, hashKeys.data(),
                            hashCodes.data(), &paletteInfo_);
    // As the save: what the buffer holds goes out at the end.
    if (!FlushWriter(&writer) && result == FLT_OK) result = FLT_ERR_WRITE;
    allocations = PixkernAllocationCount();
    writes = files.count(StreamOp::Write);
    StreamClose(stream);
    output = files.get("page.lzw");
    return result;
}

// For minCodeSize 2 and pixels 1 1 1 the codes are 4 (clear), 1, 6 and 5 (end), each 3 bits wide:
// the first miss assigns 6 to the string 1 1, which the last two pixels then match.
std::vector<Code> ReferenceCodes(int minCodeSize, const Bytes& pixels, int64_t stopAfterPixels) {
    const int clear = 1 << minCodeSize;
    const int initialWidth = minCodeSize + 1;
    int width = initialWidth;
    int nextCode = clear + 2;
    std::map<std::pair<int, int>, int> table;  // (prefix, pixel) -> code
    std::vector<Code> codes{{clear, width}};
    // Emitting a code with the current width, then widening once the code
    // just assigned was the last that the width can name.
    auto emit = [&](int code) {
        codes.push_back(Code{code, width});
        // emit runs before the current miss assigns its code, so the test sees the code of the
        // miss before. With minCodeSize 2, the first two misses assign 6 and 7; the third still
        // emits 3 bits, then widens to 4.
        if (nextCode > (1 << width) - 1 && width < 12) ++width;
    };
    // An empty page yields the clear code alone, without an end code.
    if (pixels.empty()) return codes;
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        if (stopAfterPixels >= 0 && static_cast<int64_t>(i) >= stopAfterPixels) return codes;
        int pixel = pixels[i];
        auto found = table.find({prefix, pixel});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (nextCode < 4096) {
            table[{prefix, pixel}] = nextCode++;
        } else {
            // The string of this miss is not entered; its pixel just starts the next prefix. The
            // clear code must be pushed before the width is reset, as it still goes out at 12
            // bits.
            table.clear();
            nextCode = clear + 2;
            codes.push_back(Code{clear, width});
            width = initialWidth;
        }
        prefix = pixel;
    }
    if (stopAfterPixels >= 0) return codes;
    // This emit may widen too, and the end code then takes the new width.
    emit(prefix);
    codes.push_back(Code{clear + 1, width});
    return codes;
}

Bytes Packets(const Bytes& data) {
    Bytes blocks = SubBlocks(data, LZW_PACKET_BYTES);
    blocks.pop_back();  // the terminator is the writer's
    return blocks;
}

// ReferenceCodes expects this order, since its strings run on from one stored row to the next.
Bytes StoredPixels(const TestImage& image, bool interlaced) {
    return interlaced ? InterlacePixels(image.pixels, image.width, image.height) : image.pixels;
}

// The data must come without the code size byte and the terminator, as both are added here.
Bytes MinimalGif(const TestImage& image, int minCodeSize, bool interlaced, const Bytes& data) {
    return GifBuilder()
        .header()
        .screen(image.width, image.height, 1 << minCodeSize)
        .colorTable(1 << minCodeSize)
        .imageDescriptor(0, 0, image.width, image.height, interlaced)
        .byte(static_cast<uint8_t>(minCodeSize))
        .bytes(data)
        .byte(0)
        .trailer()
        .build();
}

// The exclusive or comes before the multiplication, which wraps at 32 bits; swapping them would
// change the digests that the large pages are checked against.
uint32_t Fnv1a(const Bytes& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}
