/*
 * Drives two LZW decoders through one shared harness and reports the first point where their
 * recordings part. The template takes a decoder's init, row and code-reader functions, so both run
 * on the same stream setup, reader buffer size and row widths, and differ by the decoder and what
 * its table holds at the start. The two recordings are then compared in the order rows, stream
 * calls, end state. Both must come from the same widths and row count, since the byte comparison
 * relies on row buffers of equal length.
 */
#include "tests/lzw_decoder/decoder_pair.h"

#include <algorithm>
#include <cstring>

#include "decode/lzw_decoder.h"
#include "frame/kernel_library.h"
#include "frame/stream_io.h"
#include "frame/stream_reader.h"
#include "frame/thread_settings.h"
#include "tests/lzw_decoder/plain_lzw_decoder.h"

namespace {

const uint8_t ROW_FILL = 0x5A;
const uint8_t STACK_FILL = 0xA5;  // neither block is zero-filled in the loader
const uint8_t TABLE_FILL = 0x5C;
const int32_t ROW_SLACK = 16;     // bytes after the widest row, which neither may touch
const int32_t READER_BYTES = 61;  // the stream read in pieces that no sub-block fits

// Decoder is named by the caller; the other template parameters are deduced from the functions
// passed. widths must not be empty, because both the widest row and the last index are taken from
// it.
template <typename Decoder, typename Init, typename Decode>
DecodeTrace Trace(int32_t minCodeSize, const Bytes& data, const std::vector<int32_t>& widths, int32_t rowCount,
                  Init init, Decode decode, const LzwCodeReader& (*codes)(const Decoder&)) {
    DecodeTrace trace;
    MemoryFiles files;
    files.put("data", data);
    if (!InstallSettings(files.settings())) return trace;
    int32_t stream = StreamOpen("data", STREAM_MODE_READ, STREAM_PERMIT_READ);
    // A small buffer, so that sub-blocks and codes straddle its refills.
    Bytes buffer(READER_BYTES);
    StreamReader reader;
    StreamReaderInit(&reader, stream, buffer.data(), READER_BYTES);
    // The plain decoder starts on this zeroed table; PluginInit overwrites it for the other one.
    void* table = KernCalloc(LZW_TABLE_BYTES, 1);
    void* stack = KernAlloc(LZW_STACK_BYTES);
    std::memset(stack, STACK_FILL, LZW_STACK_BYTES);
    Decoder decoder{};
    init(&decoder, minCodeSize, table, stack);
    int32_t widest = *std::max_element(widths.begin(), widths.end());
    Bytes row(static_cast<size_t>(widest + ROW_SLACK), ROW_FILL);
    // Drops the calls made by opening the stream and setting up the reader, so the log holds just
    // those of decoding.
    files.clearLog();
    for (int32_t r = 0; r < rowCount; ++r) {
        // The last width repeats: with widths {7, 13}, row 5 takes index min(5, 1) = 1 and so 13.
        int32_t width = widths[std::min<size_t>(r, widths.size() - 1)];
        int32_t result = decode(&decoder, &reader, row.data(), width);
        trace.results.push_back(result);
        // Copies the buffer with its slack before the result is checked, so a failing row's
        // partial output and any write past its width are compared too.
        trace.rows.push_back(row);
        if (result != FLT_OK) break;
    }
    // Taken before StreamClose, which would otherwise add to the log.
    trace.calls = files.log();
    trace.terminatorSeen = codes(decoder).terminatorSeen;
    StreamClose(stream);
    KernFree(stack);
    KernFree(table);
    return trace;
}

const LzwCodeReader& PlainCodes(const PlainLzwDecoder& decoder) { return decoder.codes; }
const LzwCodeReader& PluginCodes(const LzwDecoder& decoder) { return decoder.codes; }

std::string Describe(const StreamCall& call) {
    return "op " + std::to_string(static_cast<int>(call.op)) + " argument " + std::to_string(call.argument) +
           " at " + std::to_string(call.position) + " gave " + std::to_string(call.result);
}

// The plug-in's decoder gets both blocks as the loader has them: not
// cleared, full of what they held before.
void PluginInit(LzwDecoder* decoder, int32_t minCodeSize, void* table, void* stack) {
    // The fill has to come before the init, or it would wipe whatever the init puts in the table.
    std::memset(table, TABLE_FILL, LZW_TABLE_BYTES);
    LzwDecoderInit(decoder, minCodeSize, table, stack);
}

}  // namespace

DecodeTrace PlainTrace(int32_t minCodeSize, const Bytes& data, const std::vector<int32_t>& widths, int32_t rowCount) {
    return Trace<PlainLzwDecoder>(minCodeSize, data, widths, rowCount, PlainLzwDecoderInit, PlainLzwDecodeRow,
                                  PlainCodes);
}

DecodeTrace PluginTrace(int32_t minCodeSize, const Bytes& data, const std::vector<int32_t>& widths, int32_t rowCount) {
    return Trace<LzwDecoder>(minCodeSize, data, widths, rowCount, PluginInit, LzwDecodeRow, PluginCodes);
}

std::string TraceDifference(const DecodeTrace& plain, const DecodeTrace& plugin) {
    size_t rows = std::min(plain.results.size(), plugin.results.size());
    for (size_t r = 0; r < rows; ++r) {
        if (plain.results[r] != plugin.results[r]) {
            return "row " + std::to_string(r) + ": result " + std::to_string(plain.results[r]) + " against " +
                   std::to_string(plugin.results[r]);
        }
        if (plain.rows[r] != plugin.rows[r]) {
            // The search needs no bound: the rows have equal length and are known to differ, so it
            // stops at a differing byte.
            size_t at = 0;
            while (plain.rows[r][at] == plugin.rows[r][at]) ++at;
            return "row " + std::to_string(r) + ": byte " + std::to_string(at) + " is " +
                   std::to_string(plain.rows[r][at]) + " against " + std::to_string(plugin.rows[r][at]);
        }
    }
    // Checked after the shared rows, so that a differing row is reported in preference to a bare
    // count.
    if (plain.results.size() != plugin.results.size()) return "a different number of rows";
    size_t calls = std::min(plain.calls.size(), plugin.calls.size());
    for (size_t i = 0; i < calls; ++i) {
        const StreamCall& a = plain.calls[i];
        const StreamCall& b = plugin.calls[i];
        if (a.op != b.op || a.argument != b.argument || a.position != b.position || a.result != b.result) {
            return "stream call " + std::to_string(i) + ": " + Describe(a) + " against " + Describe(b);
        }
    }
    if (plain.calls.size() != plugin.calls.size()) return "a different number of stream calls";
    if (plain.terminatorSeen != plugin.terminatorSeen) return "terminatorSeen differs";
    return "";
}
