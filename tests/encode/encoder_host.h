// A fake save host for the LZW encoder: the bitmaps, the save request with a
// recording fetchRow callback, an in-memory stream for the output, and a
// reference LZW coder that gives the expected codes for pages without pixel
// value 0.
#ifndef GIFFLT_TESTS_ENCODER_HOST_H
#define GIFFLT_TESTS_ENCODER_HOST_H

#include <cstdint>
#include <vector>

#include "encode/lzw_encoder.h"
#include "frame/host_records.h"
#include "frame/stream_writer.h"
#include "tests/support/gif_builder.h"
#include "tests/support/memory_streams.h"

// A page in image order (top row first), one palette index per byte.
struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    Bytes pixels;
};

TestImage RandomImage(int32_t width, int32_t height, int32_t colors, uint32_t seed, int32_t lowest = 0);
TestImage FlatImage(int32_t width, int32_t height, uint8_t value);
// Colour index rising with x + y, wrapping at colors.
TestImage GradientImage(int32_t width, int32_t height, int32_t colors);

// LzwEncodeImage, or the plain encoder that referees it.
using EncodeImageFunction = int32_t (*)(const SaveRequest* request, LzwEncoder* encoder, int32_t initialCodeSize,
                                        StreamWriter* writer, BitmapDescriptor* bitmap, BitmapDescriptor* prepared,
                                        uint8_t* rowBuffer, uint32_t saveFlags, uint32_t callbackParam1,
                                        uint32_t callbackParam2, int32_t* hashKeys, int32_t* hashCodes,
                                        PaletteInfo* paletteInfo);

// One run of an encoder (LzwEncodeImage unless told otherwise) against the
// fake host.
class EncoderHost {
public:
    explicit EncoderHost(const TestImage& image, int32_t minCodeSize = 8);

    // The page.
    TestImage image;
    int32_t minCodeSize;
    int32_t preparedBits = 8;  // bits per pixel of the rows fetchRow hands over
    bool interlaced = false;
    int32_t rowOrder = ROW_ORDER_TOP_FIRST;
    uint8_t rowPadding = 0;  // the bytes of a fetched row beyond its pixels
    int32_t preparedExtra = 0;  // columns and rows the prepared bitmap has beyond the page
    EncodeImageFunction encode;
    int32_t hashSize = LZW_HASH_SIZE;  // what the record asks for

    // The writer's buffer: small, so that the stream is written many times
    // over a page and a write fault lands while rows are still fetched.
    int32_t writerBytes = 600;

    // Faults: the fetch numbered failFetch (from 0) returns failResult; the
    // stream's write faults count from the first write of the encoder.
    int32_t failFetch = -1;
    int32_t failResult = 0;
    std::vector<StreamFault> writeFaults;

    int32_t run();

    // What happened.
    std::vector<int32_t> fetchedRows;  // bitmap row index of every fetch
    int32_t badFetchArguments = 0;     // fetches with arguments other than those of the save
    Bytes output;                      // the bytes the encoder wrote
    int32_t writes = 0;                // its StreamWrite calls
    int32_t allocations = 0;           // kernel allocations made while it ran

private:
    static int32_t FLT_CALL FetchRow(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                     int32_t rowIndex, int32_t rowCount, uint32_t saveFlags,
                                     uint32_t callbackParam1, uint32_t callbackParam2, PaletteInfo* paletteInfo);

    std::vector<Bytes> storedRows_;  // bitmap rows, packed to preparedBits
    BitmapDescriptor bitmap_{};
    BitmapDescriptor prepared_{};
    PaletteInfo paletteInfo_{};
    SaveRequest request_{};
    SaveOptions options_{};
};

// The codes a plain LZW coder with a complete string table emits for the
// pixels (in stored order), with the encoder's widths: the width grows after
// the code emitted once code 2^n - 1 is assigned, and when code 4095 is
// assigned the next miss emits its prefix and a clear code at 12 bits. For
// pixels without the value 0 the encoder's hash table gives the same codes.
// With stopAfterPixels >= 0 it returns the codes emitted up to that pixel
// count, without the pending prefix and the end code.
std::vector<Code> ReferenceCodes(int minCodeSize, const Bytes& pixels, int64_t stopAfterPixels = -1);

// Data cut into packets of at most 254 bytes, each behind its length byte,
// without a terminator: the encoder's output for those data bytes.
Bytes Packets(const Bytes& data);

// The pixels of an image in stored order.
Bytes StoredPixels(const TestImage& image, bool interlaced);

// The smallest GIF around the encoder's output: a screen of the page's size
// with a global table of 2^minCodeSize entries and the one image.
Bytes MinimalGif(const TestImage& image, int minCodeSize, bool interlaced, const Bytes& data);

// 32-bit FNV-1a of the bytes.
uint32_t Fnv1a(const Bytes& bytes);

#endif
