// A fake host for fltSave: the save request with its options, comment table
// and callbacks, the bitmap to save and the prepared bitmap (storage from the
// kernel stand-in), and a record of every callback with its arguments, in
// order.
#ifndef GIFFLT_TESTS_FAKE_SAVE_HOST_H
#define GIFFLT_TESTS_FAKE_SAVE_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "tests/support/fake_host.h"
#include "tests/support/gif_builder.h"
#include "tests/support/memory_streams.h"

// One callback as the host saw it.
struct SaveCallback {
    enum Kind { PREPARE, FETCH, RELEASE } kind;
    int32_t rowIndex = -1;         // FETCH: the bitmap row asked for
    uint32_t saveFlags = 0;        // PREPARE: the flags copy handed in; FETCH: the saveFlags argument
    bool argumentsAsGiven = true;  // every other argument was what the save had to pass
    // RELEASE: its fourth argument (null, or the address of a null pointer),
    // and what the save still held when it came.
    bool fourthIsNull = false;
    bool fourthPointsToNull = false;
    int32_t streamsOpen = -1;
    int32_t kernelBlocks = -1;
};

class SaveHost {
public:
    // A page of width x height pixels (palette indices, top row first), kept
    // in the prepared bitmap at preparedBits per pixel. The request saves it
    // at bitsPerPixel with a page palette of colours (TestPalette(count)).
    SaveHost(MemoryFiles& files, int32_t width, int32_t height, const Bytes& pixels, int32_t bitsPerPixel = 8,
             int32_t colours = 256, const std::string& name = "out.gif");
    ~SaveHost();
    SaveHost(const SaveHost&) = delete;
    SaveHost& operator=(const SaveHost&) = delete;

    void setComment(const std::string& text);
    void setPaletteColours(const std::vector<Rgb>& colours);

    // fltSave with the records as they stand.
    int32_t save();

    MemoryFiles& files;
    std::string name;
    SaveRequest request{};
    SaveOptions options{};
    CommentTable comments{};
    PaletteInfo paletteInfo{};
    HostBitmap bitmap;    // the one saved; its rowOrder decides how rows are stored
    HostBitmap prepared;  // what the prepare callback hands out; set its animation fields
    Bytes pixels;

    // The host's behaviour.
    int32_t prepareResult = 1;
    bool prepareSetsFlags = false;
    uint32_t flagsAfterPrepare = 0;
    bool prepareGivesNoBitmap = false;
    int32_t failFetch = -1;  // the fetch numbered so (from 0) returns fetchResult
    int32_t fetchResult = 0;

    // What happened in the last save.
    std::vector<SaveCallback> calls;
    int32_t releases() const;
    std::vector<int32_t> fetchedRows() const;
    // The release came last, exactly once, with no stream open and every
    // block given back; "" when so, else what was wrong.
    std::string releaseProblem() const;
    int32_t blocksBefore = 0;

private:
    static int32_t FLT_CALL Prepare(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, int32_t bitsPerPixel,
                                    uint32_t* saveFlags, int32_t zero, int32_t one, uint32_t callbackParam1,
                                    uint32_t callbackParam2, PaletteInfo** paletteInfo);
    static int32_t FLT_CALL Release(BitmapDescriptor* bitmap, BitmapDescriptor** prepared, uint32_t* saveFlags,
                                    void* noRowBuffer, PaletteInfo** paletteInfo);
    static int32_t FLT_CALL Fetch(BitmapDescriptor* bitmap, BitmapDescriptor* prepared, uint8_t* rowBuffer,
                                  int32_t rowIndex, int32_t rowCount, uint32_t saveFlags, uint32_t callbackParam1,
                                  uint32_t callbackParam2, PaletteInfo* paletteInfo);
    void storeRows();

    BitmapDescriptor** preparedAddress_ = nullptr;
    uint32_t* flagsAddress_ = nullptr;
    PaletteInfo** paletteAddress_ = nullptr;
    int32_t fetches_ = 0;
    std::string commentText_;
};

// Marks the callback parameters carry, so that their passing can be checked.
enum : uint32_t { SAVE_PARAM1 = 0x5A5A0001, SAVE_PARAM2 = 0xA5A50002 };

#endif
