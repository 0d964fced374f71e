/*
 * Prepares FileInfo and cache records whose bytes hold a known pattern, and checks what a describe
 * call left in them. The expected record is built from the same pattern that fills the actual one,
 * so a byte the call must leave alone compares equal only if it was not changed. Other helpers
 * reach the parse state through the cache's pointer, and compare live blocks and bytes read with
 * what the allocator and the stream log report.
 */
#include "tests/gifread/info_checks.h"

#include <cstring>
#include <sstream>

FileInfo PatternInfo() {
    FileInfo info;
    std::memset(&info, PATTERN, sizeof info);
    info.infoFlags = HOST_INFO_FLAGS;
    return info;
}

void FillCache(HostFile& file, uint32_t cacheFlags) {
    // The state must be dropped first: the memset below overwrites the pointer to it, and the
    // block would then stay live and upset the counts against startBlocks.
    file.dropState();
    std::memset(&file.cache, PATTERN, sizeof file.cache);
    file.cache.streamState = nullptr;
    file.cache.cacheFlags = cacheFlags;
    file.cache.lastInfo = &file.info;
}

FileInfo Described(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t imageSize, const char* compression,
                   int32_t page, uint16_t screenWidth, uint16_t screenHeight) {
    FileInfo info = PatternInfo();
    info.format = INFO_FORMAT_GIF;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.imageSize = imageSize;
    // Copies the terminator too but nothing beyond it: "LZW" sets 4 of the 20 bytes, and the other
    // 16 must still be PATTERN in the actual record.
    std::memcpy(info.compression, compression, std::strlen(compression) + 1);
    info.word64 = 1;
    info.word68 = 0;
    info.pageNumber = page;
    info.screenWidth = screenWidth;
    info.screenHeight = screenHeight;
    return info;
}

namespace {

struct Field {
    size_t offset, size;
    const char* name;
};

const Field FIELDS[] = {
    {offsetof(FileInfo, format), 4, "format"},
    {offsetof(FileInfo, width), 4, "width"},
    {offsetof(FileInfo, height), 4, "height"},
    {offsetof(FileInfo, bitsPerPixel), 4, "bitsPerPixel"},
    {offsetof(FileInfo, imageSize), 4, "imageSize"},
    {offsetof(FileInfo, compression), 20, "compression"},
    {offsetof(FileInfo, word64), 4, "word64"},
    {offsetof(FileInfo, word68), 4, "word68"},
    {offsetof(FileInfo, pageNumber), 4, "pageNumber"},
    {offsetof(FileInfo, totalPages), 4, "totalPages"},
    {offsetof(FileInfo, infoFlags), 4, "infoFlags"},
    {offsetof(FileInfo, loopCount), 4, "loopCount"},
    {offsetof(FileInfo, screenWidth), 4, "screenWidth"},
    {offsetof(FileInfo, screenHeight), 4, "screenHeight"},
    {offsetof(FileInfo, backgroundColor), 4, "backgroundColor"},
    {offsetof(FileInfo, palette), 1024, "palette"},
};

const char* FieldAt(size_t offset) {
    for (const Field& field : FIELDS) {
        if (offset >= field.offset && offset < field.offset + field.size) return field.name;
    }
    return "a host byte";
}

}  // namespace

testing::AssertionResult SameInfo(const FileInfo& actual, const FileInfo& expected) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&actual);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&expected);
    std::ostringstream differences;
    const char* last = nullptr;
    for (size_t i = 0; i < sizeof(FileInfo); ++i) {
        if (a[i] == e[i]) continue;
        const char* name = FieldAt(i);
        // FieldAt returns pointers to fixed literals, so comparing pointers is enough to report a
        // field once, at its first differing byte: a width of 5 against 4 gives one entry.
        if (name != last) differences << " " << name << " (offset " << i << ")";
        last = name;
    }
    if (differences.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "FileInfo differs in" << differences.str();
}

const GifStreamState& StateRecordOf(const HostFile& file) {
    static const GifStreamState none{};
    // Falls back to a zeroed record so that the caller can go on reading after the failure is
    // noted. A reference into the cache holds only while the cache keeps that state.
    if (file.cache.streamState == nullptr) {
        ADD_FAILURE() << "no parse state in the cache";
        return none;
    }
    return *static_cast<const GifStreamState*>(file.cache.streamState);
}

StateWords StateOf(const HostFile& file) {
    const GifStreamState& state = StateRecordOf(file);
    return StateWords{state.plainTextPage, state.looping,  state.firstPageOffset, state.pageOffset,
                      state.dataOffset,    state.gceOffset, state.firstGceOffset,  state.resumeOffset};
}

void ExpectOnlyTheCachedState(const HostFile& file, int32_t startBlocks) {
    int32_t kept = file.cache.streamState != nullptr ? 1 : 0;
    EXPECT_EQ(PixkernLiveBlocks(), startBlocks + kept) << "blocks held beyond the cached state";
}

int32_t BytesRead(const MemoryFiles& files) {
    int32_t total = 0;
    for (const StreamCall& call : files.log()) {
        if (call.op == StreamOp::Read && call.result > 0) total += call.result;
    }
    return total;
}
