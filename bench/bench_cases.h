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
    const char* file;       // in the folder of generated files, or a corpus path
    Bytes (*make)();        // null: a corpus file
    bool loadDirect;        // interlaced pages in stored order
    bool encode;            // the encoding benchmark saves its first page too
    const char* reference;  // another decoder's figure for such a file, or null
};

const std::vector<BenchCase>& DecodeCases();

// Where the benchmarks keep the files they read and write: in memory behind
// the host's own streams, or on disk behind the kernel's default streams.
enum class FileStore { MEMORY, DISK };

// Whether a case is run: its name contains `only`, or is `exact` when that is
// given (a counting child's one case).
bool CaseWanted(const std::string& name, const std::string& only, const std::string& exact);

// The bytes of a case's file; false when a corpus file is absent.
bool CaseBytes(const BenchCase& benchCase, const std::string& folder, Bytes* bytes);
// Where the file that CaseBytes read (and made, when it is generated) is on
// disk.
std::string CasePath(const BenchCase& benchCase, const std::string& folder);

// The large animations of the page walk and the in-place edits.
Bytes ThousandPageAnimation();
Bytes FiftyMegabyteAnimation();

#endif
