// The plug-in's LZW decoder against the plain one on the same bytes: byte 0 picks
// the minimum code size, byte 1 the row width, the rest is the image data as
// the decoders read it (size bytes and sub-blocks, however broken). Every
// row's result and bytes, and every stream call, must be the same.
#include <cstring>
#include <vector>

#include "decode/lzw_decoder.h"
#include "frame/host_records.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "fuzz/fuzz_checks.h"
#include "tests/lzw_decoder/plain_lzw_decoder.h"

namespace {

const int32_t MAX_ROWS = 64;
const int32_t READER_BYTES = 61;  // the stream read in pieces that no sub-block fits

struct Decoding {
    std::vector<int32_t> results;
    std::vector<Bytes> rows;
    std::vector<StreamCall> calls;
};

template <typename Decoder, typename Init, typename Decode>
Decoding Run(const Bytes& data, int32_t minCodeSize, int32_t width, Init init, Decode decode) {
    Decoding decoding;
    MemoryFiles files;
    files.put("data", data);
    FuzzExpect(InstallSettings(files.settings()), "settings not installed");
    int32_t stream = StreamOpen("data", STREAM_MODE_READ, STREAM_PERMIT_READ);
    // A small buffer, so that sub-blocks and codes straddle its refills.
    Bytes buffer(READER_BYTES);
    StreamReader reader;
    StreamReaderInit(&reader, stream, buffer.data(), READER_BYTES);
    void* table = KernCalloc(LZW_TABLE_BYTES, 1);
    void* stack = KernAlloc(LZW_STACK_BYTES);
    FuzzExpect(table != nullptr && stack != nullptr, "no decoder blocks");
    std::memset(stack, 0xA5, LZW_STACK_BYTES);
    Decoder decoder{};
    init(&decoder, minCodeSize, table, stack);
    // The exact width, so that the sanitizer sees a write beyond the row.
    Bytes row(static_cast<size_t>(width), 0x5A);
    for (int32_t r = 0; r < MAX_ROWS; ++r) {
        int32_t result = decode(&decoder, &reader, row.data(), width);
        decoding.results.push_back(result);
        decoding.rows.push_back(row);
        if (result != FLT_OK) break;
    }
    decoding.calls = files.log();
    StreamClose(stream);
    KernFree(stack);
    KernFree(table);
    return decoding;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int32_t minCodeSize = data[0] % (LZW_MAX_CODE_SIZE + 1);
    int32_t width = 1 + data[1];
    Bytes image(data + 2, data + size);
    Decoding plain = Run<PlainLzwDecoder>(image, minCodeSize, width, PlainLzwDecoderInit, PlainLzwDecodeRow);
    // The plug-in's decoder gets its table block as the loader has it: not
    // cleared.
    auto pluginInit = [](LzwDecoder* decoder, int32_t codeSize, void* table, void* stack) {
        std::memset(table, 0x5C, LZW_TABLE_BYTES);
        LzwDecoderInit(decoder, codeSize, table, stack);
    };
    Decoding plugin = Run<LzwDecoder>(image, minCodeSize, width, pluginInit, LzwDecodeRow);
    FuzzExpect(plain.results == plugin.results, "row results differ");
    FuzzExpect(plain.rows == plugin.rows, "rows differ");
    FuzzExpect(plain.calls.size() == plugin.calls.size(), "stream call counts differ");
    for (size_t i = 0; i < plain.calls.size(); ++i) {
        const StreamCall& a = plain.calls[i];
        const StreamCall& b = plugin.calls[i];
        FuzzExpect(a.op == b.op && a.argument == b.argument && a.position == b.position && a.result == b.result,
                   "stream calls differ at", static_cast<long long>(i));
    }
    return 0;
}
