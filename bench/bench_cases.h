// The files the benchmarks run on: the corpus's photograph and files the
// benchmark makes itself, deterministically, and keeps between runs.
#ifndef GIFFLT_BENCH_BENCH_CASES_H
#define GIFFLT_BENCH_BENCH_CASES_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct BenchCase {
    const char* name;
    const char* file;  // in the folder of generated files, or a corpus path
    Bytes (*make)();   // null: a corpus file
    bool loadDirect;   // interlaced pages in stored order
    bool encode;       // the encoding benchmark saves its first page too
};

const std::vector<BenchCase>& DecodeCases();

// The bytes of a case's file; false when a corpus file is absent.
bool CaseBytes(const BenchCase& benchCase, const std::string& folder, Bytes* bytes);

// The large animations of the page walk and the in-place edits.
Bytes ThousandPageAnimation();
Bytes FiftyMegabyteAnimation();

#endif
