// The plug-in's decoder against the plain one, its referee: both decode the same
// bytes, row by row, and everything they do must agree.
#ifndef GIFFLT_TESTS_DECODER_PAIR_H
#define GIFFLT_TESTS_DECODER_PAIR_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_streams.h"

// What one decoder did: each row's result and the whole row buffer after it
// (the buffer is reused, as the loader reuses it, so bytes a row leaves alone
// are compared too), every stream call, and where the data stood at the end.
struct DecodeTrace {
    std::vector<int32_t> results;
    std::vector<Bytes> rows;
    std::vector<StreamCall> calls;
    int32_t terminatorSeen = 0;
};

// Decodes up to rowCount rows of the given widths (the last repeats) from a
// stream holding data, stopping after the first row whose result is not 0.
DecodeTrace PlainTrace(int32_t minCodeSize, const Bytes& data, const std::vector<int32_t>& widths, int32_t rowCount);
DecodeTrace PluginTrace(int32_t minCodeSize, const Bytes& data, const std::vector<int32_t>& widths, int32_t rowCount);

// Empty when the traces agree, else what differs first.
std::string TraceDifference(const DecodeTrace& plain, const DecodeTrace& plugin);

#endif
