// A fake host for the describing and loading entry points: the records a host
// fills, a bitmap from the kernel stand-in, and a row callback that records
// every row it is handed.
#ifndef GIFFLT_TESTS_FAKE_HOST_H
#define GIFFLT_TESTS_FAKE_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "tests/support/memory_streams.h"

// One row as the row callback saw it.
struct DeliveredRow {
    int32_t rowNumber;
    int32_t flags;
    Bytes bytes;  // bytesPerLine bytes of the row buffer
    int32_t streamCalls = 0;  // stream calls logged before the row was delivered
};

// The records of one open file: the read cache with its last description.
// The destructor frees a parse state left in the cache, as a host must.
class HostFile {
public:
    explicit HostFile(MemoryFiles& files, std::string name = "page.gif");
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    MemoryFiles& files;
    std::string name;
    FileOptions options{};
    FileInfo info{};
    ReadCache cache{};
    InfoRequest infoRequest{};

    // fltInfo for a page, through a handle opened as a host opens it; the
    // cache's requestedPage follows the page asked for.
    int32_t describe(int32_t page, bool useCache = true);
    // The same through a handle the test opened, left open.
    int32_t describeThrough(int32_t stream, int32_t page, bool useCache = true);
    void dropState();
};

// A bitmap of the given geometry, its rows padded to 4 bytes.
class HostBitmap {
public:
    HostBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
    ~HostBitmap();
    HostBitmap(const HostBitmap&) = delete;
    HostBitmap& operator=(const HostBitmap&) = delete;
    BitmapDescriptor descriptor{};
};

// Loads through fltLoad with the file's records and collects the rows.
class PageLoad {
public:
    PageLoad(HostFile& file, HostBitmap& bitmap, bool loadDirect = false);

    int32_t run();

    LoadRequest request{};
    std::vector<DeliveredRow> rows;
    // The result the callback gives for the row delivered nth (from 0); 1
    // otherwise.
    int32_t stopAtDelivery = -1;
    int32_t stopResult = 0;

    static int32_t FLT_CALL RecordRow(FileInfo* info, BitmapDescriptor* bitmap, uint8_t* row, int32_t flags,
                                      int32_t rowNumber, int32_t rowCount, uint32_t userData);

private:
    HostFile& file_;
    HostBitmap& bitmap_;
};

// The first entry-point call of a thread creates the thread's settings record,
// kernel blocks that live until the thread ends. Makes that happen at once, so
// that the blocks of a later call can be counted.
void SettleThreadSettings();

// Whether the plug-in's own walk reaches the trailer of a file: fltInfo asked
// for every page succeeds.
bool WalksToTrailer(const Bytes& file);

// The corpus of GIF files written by other programs, or "" when it is absent.
std::string CorpusPath(const std::string& name);
Bytes ReadFileBytes(const std::string& path);

#endif
