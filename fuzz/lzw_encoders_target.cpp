// The LZW encoder against the plain one it replaced, on the same page: byte
// 0 picks the minimum code size (2 to 8) and interlacing (bit 7), byte 1 the
// width, byte 2 how often the pixels repeat, byte 3 a fault (a short write,
// or a failed row fetch from 0x80 on); the rest are the pixels, cut to the
// code size's colours. Result, bytes, stream writes and row fetches must be
// the same.
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "tests/encode/encoder_host.h"
#include "tests/encode/plain_lzw_encoder.h"

namespace {

const size_t HEADER_BYTES = 4;

TestImage PageOf(const uint8_t* data, size_t size, int32_t minCodeSize) {
    const int32_t width = 1 + data[1];
    const int32_t repeats = 1 + data[2] % 32;
    const uint8_t colorMask = static_cast<uint8_t>((1 << minCodeSize) - 1);
    Bytes pixels;
    for (int32_t r = 0; r < repeats; ++r) {
        for (size_t i = HEADER_BYTES; i < size; ++i) pixels.push_back(data[i] & colorMask);
    }
    const int32_t height = static_cast<int32_t>((pixels.size() + width - 1) / width);
    pixels.resize(static_cast<size_t>(width) * height, 0);
    return TestImage{width, height, pixels};
}

void Arm(EncoderHost* host, uint8_t fault) {
    if (fault == 0) return;
    if (fault < 0x80) {
        host->writeFaults.push_back(StreamFault{StreamOp::Write, false, fault, fault % 3 == 0 ? 0 : 1});
    } else {
        host->failFetch = fault - 0x80;
        host->failResult = -5;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= HEADER_BYTES) return 0;
    const int32_t minCodeSize = 2 + (data[0] & 0x7F) % 7;
    const TestImage image = PageOf(data, size, minCodeSize);
    EncoderHost fast(image, minCodeSize);
    EncoderHost plain(image, minCodeSize);
    plain.encode = PlainLzwEncodeImage;
    for (EncoderHost* host : {&fast, &plain}) {
        host->interlaced = (data[0] & 0x80) != 0;
        Arm(host, data[3]);
    }
    int32_t fastResult = fast.run();
    int32_t plainResult = plain.run();
    FuzzExpect(fastResult == plainResult, "results differ", fastResult);
    FuzzExpect(fast.output == plain.output, "bytes differ", static_cast<long long>(fast.output.size()));
    FuzzExpect(fast.writes == plain.writes, "write counts differ", fast.writes);
    FuzzExpect(fast.fetchedRows == plain.fetchedRows, "row fetches differ");
    FuzzExpect(fast.allocations == 0, "the encoder allocated", fast.allocations);
    return 0;
}
