// The records that the GIF filter plug-in shares with its host, byte for byte.
//
// Every record here is packed and little-endian; fields sit at fixed byte
// offsets, some of them odd. A host includes this header to build request
// blocks, thread settings and bitmap descriptors, and to name result codes and
// flags. The plug-in reads and writes only the fields named here; the gaps
// between them belong to the host.
//
// Pointer fields at offsets that are not multiples of 4 (the ThreadSettings
// pointer of SaveRequest and DeletePageRequest, the save callbacks) must be
// read through these packed records or memcpy, never through a cast pointer.
#ifndef GIFFLT_HOST_RECORDS_H
#define GIFFLT_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void*) == 4, "the host records hold 32-bit pointers: build for 32-bit x86");

// One calling convention for the plug-in's exports, the kernel operations and
// every host callback.
#if defined(_WIN32)
#define FLT_CALL __stdcall
#else
#define FLT_CALL
#endif

// ---------------------------------------------------------------------------
// Result codes: 1 is success, failures are negative.
enum : int32_t {
    FLT_OK = 1,
    // fltSave only: the page was written at the end of the file, but the page
    // it was to go in front of or to replace is not there. The file is whole.
    FLT_PAGE_NOT_PLACED = 0,
    FLT_ERR_NOMEM = -1,
    FLT_ERR_WRITE = -5,
    FLT_ERR_READ = -7,
    FLT_ERR_FORMAT = -9,
    FLT_ERR_OPEN = -10,
    FLT_ERR_PARAM = -13,
    FLT_ERR_CREATE = -14,
    FLT_ERR_BPP = -27,
    FLT_ERR_LZW = -77,
    FLT_ERR_PAGE = -310,
};

// ---------------------------------------------------------------------------
// Stream open modes and permissions (the Microsoft C runtime's values).
enum : int32_t {
    STREAM_MODE_READ = 0,
    STREAM_MODE_READ_WRITE = 2,
    STREAM_MODE_CREATE = 0x100,
    STREAM_PERMIT_WRITE = 0x80,
    STREAM_PERMIT_READ = 0x100,
};

// Seek origins, as SEEK_SET, SEEK_CUR and SEEK_END.
enum : int32_t {
    STREAM_ORIGIN_START = 0,
    STREAM_ORIGIN_CURRENT = 1,
    STREAM_ORIGIN_END = 2,
};

enum : int32_t { STREAM_OPEN_FAILED = -1 };

// ---------------------------------------------------------------------------
// Flags and fixed values.

// FileInfo.infoFlags; a description sets or clears INFO_INTERLACED for the
// page it describes, sets the others when they hold, and keeps the host's bits.
enum : uint32_t {
    INFO_INTERLACED = 0x01,
    INFO_GLOBAL_PALETTE = 0x18,
    INFO_LOOPING = 0x20,
};

// FileInfo.format of a GIF description.
enum : int32_t { INFO_FORMAT_GIF = 2 };

// ReadCache.cacheFlags
enum : uint32_t { CACHE_COUNT_PAGES = 0x1 };

// The page number that asks a walk to run to the trailer.
enum : int32_t { COUNT_ALL_PAGES = 32767 };

// BitmapDescriptor.bitmapFlags
enum : uint32_t {
    BITMAP_USER_INPUT = 0x40,
    BITMAP_TRANSPARENT = 0x80,
};

// BitmapDescriptor.rowOrder
enum : int32_t {
    ROW_ORDER_TOP_FIRST = 1,
    ROW_ORDER_BOTTOM_FIRST = 4,
};

// Flags of a row handed to the row callback.
enum : int32_t {
    ROW_FLAG_DATA = 0x3,
    ROW_FLAG_FIRST = 0x4,
    ROW_FLAG_LAST = 0x8,
};

// Row callback result that goes on while an interlaced page is delivered in
// stored order.
enum : int32_t { ROW_CONTINUE_INTERLACED = 2 };

// Colour values (Win32 COLORREF layout): top byte 1 means the low byte is a
// palette index; otherwise 0x00BBGGRR.
enum : uint32_t { COLOR_INDEX_FORM = 0x01000000 };

// SaveRequest.saveFlags
enum : uint32_t { SAVE_APPEND = 0x4 };

// SaveOptions.optionFlags
enum : uint32_t {
    OPT_BACKGROUND = 0x4,
    OPT_GLOBAL_PALETTE = 0x8,
    OPT_INTERLACE = 0x10,
    OPT_LOOP = 0x20,
    OPT_REPLACE_PAGE = 0x400,
    OPT_INSERT_PAGE = 0x800,
    OPT_PALETTE_FROM_BITMAP = 0x40000000,
};

// The last page, in the page numbering of deletion and page placement.
enum : int32_t { PAGE_LAST = -1 };

// CommentRequest.commentKind: the only kind served, the GIF comment extension.
enum : int32_t { COMMENT_KIND_TEXT = 3 };

// Hot-key identifier of the settings window class.
enum : int32_t { HOT_KEY_ID = 555 };

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// Stream callbacks, supplied per thread in ThreadSettings. Each receives the
// user-data word of its own record field as its last argument.
typedef int32_t(FLT_CALL* IoOpenCallback)(const char* fileName, int32_t mode, int32_t permission,
                                          uint32_t userData);
typedef int32_t(FLT_CALL* IoReadCallback)(int32_t handle, void* buffer, int32_t count, uint32_t userData);
typedef int32_t(FLT_CALL* IoWriteCallback)(int32_t handle, const void* buffer, int32_t count,
                                           uint32_t userData);
typedef int32_t(FLT_CALL* IoSeekCallback)(int32_t handle, int32_t offset, int32_t origin, uint32_t userData);
typedef int32_t(FLT_CALL* IoCloseCallback)(int32_t handle, uint32_t userData);
typedef int32_t(FLT_CALL* HotKeyCallback)(int32_t key, int32_t modifiers, uint32_t userData);

// A thread's settings: the host keeps one per thread and passes it in every
// request block; the plug-in keeps its own copy per thread.
struct ThreadSettings {
    uint32_t hostWord;  // the host's; never touched by the plug-in
    IoOpenCallback ioOpen;
    IoReadCallback ioRead;
    IoWriteCallback ioWrite;
    IoSeekCallback ioSeek;
    IoCloseCallback ioClose;
    uint32_t openUserData;
    uint32_t readUserData;
    uint32_t writeUserData;
    uint32_t seekUserData;
    uint32_t closeUserData;
    int32_t copiedSetting1;
    int32_t copiedSetting2;
    int32_t copiedSetting3;
    int32_t copiedSetting4;
    int32_t hostSetting1;
    int32_t hostSetting2;
    int32_t hostSetting3;
    int32_t hostSetting4;
    int32_t hostSetting5;
    char tempPath[260];
    uint8_t unused340[16];
    void* hotKeyWindow;
    int32_t hotKeyKey;
    int32_t hotKeyModifiers;
    HotKeyCallback hotKeyCallback;
    uint32_t hotKeyUserData;
    uint8_t unused376[12];
    uint32_t kernelState;
};
static_assert(offsetof(ThreadSettings, ioOpen) == 4);
static_assert(offsetof(ThreadSettings, ioRead) == 8);
static_assert(offsetof(ThreadSettings, ioWrite) == 12);
static_assert(offsetof(ThreadSettings, ioSeek) == 16);
static_assert(offsetof(ThreadSettings, ioClose) == 20);
static_assert(offsetof(ThreadSettings, openUserData) == 24);
static_assert(offsetof(ThreadSettings, readUserData) == 28);
static_assert(offsetof(ThreadSettings, writeUserData) == 32);
static_assert(offsetof(ThreadSettings, seekUserData) == 36);
static_assert(offsetof(ThreadSettings, closeUserData) == 40);
static_assert(offsetof(ThreadSettings, copiedSetting1) == 44);
static_assert(offsetof(ThreadSettings, copiedSetting4) == 56);
static_assert(offsetof(ThreadSettings, hostSetting1) == 60);
static_assert(offsetof(ThreadSettings, hostSetting5) == 76);
static_assert(offsetof(ThreadSettings, tempPath) == 80);
static_assert(offsetof(ThreadSettings, hotKeyWindow) == 356);
static_assert(offsetof(ThreadSettings, hotKeyKey) == 360);
static_assert(offsetof(ThreadSettings, hotKeyModifiers) == 364);
static_assert(offsetof(ThreadSettings, hotKeyCallback) == 368);
static_assert(offsetof(ThreadSettings, hotKeyUserData) == 372);
static_assert(offsetof(ThreadSettings, kernelState) == 388);
static_assert(sizeof(ThreadSettings) == 392);

// The words that an install copies from the caller's record: ioOpen through
// copiedSetting4, bytes 4 to 59.
enum : uint32_t {
    SETTINGS_COPY_OFFSET = 4,
    SETTINGS_COPY_BYTES = 56,
};

// What a thread's own record holds in copiedSetting1 to copiedSetting4 until
// a host gives its own values; their meaning is the host's. A host with no
// values of its own passes these.
enum : int32_t {
    COPIED_SETTING1_DEFAULT = 7,
    COPIED_SETTING2_DEFAULT = 150,
    COPIED_SETTING3_DEFAULT = 150,
    COPIED_SETTING4_DEFAULT = 1,
};

inline void SetCopiedSettingDefaults(ThreadSettings* settings) {
    settings->copiedSetting1 = COPIED_SETTING1_DEFAULT;
    settings->copiedSetting2 = COPIED_SETTING2_DEFAULT;
    settings->copiedSetting3 = COPIED_SETTING3_DEFAULT;
    settings->copiedSetting4 = COPIED_SETTING4_DEFAULT;
}

// A palette in memory: 256 entries of blue, green, red, 0.
struct PaletteEntry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};
static_assert(sizeof(PaletteEntry) == 4);

// ---------------------------------------------------------------------------
// BitmapDescriptor: the host's record of one bitmap. The pixel storage and
// palette behind it belong to the kernel library; hostArea* are the host's and
// the kernel's.
struct BitmapDescriptor {
    uint8_t hostArea0[12];
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t bytesPerLine;
    uint8_t hostArea28[8];
    uint32_t bitmapFlags;
    int32_t colorCount;
    uint8_t hostArea44[4];
    int32_t rowOrder;
    int32_t clearedOnLoad;
    uint8_t hostArea56[24];
    int32_t left;
    int32_t top;
    uint32_t delay;
    uint8_t hostArea92[4];
    uint32_t transparentColor;
    int32_t disposal;
    uint8_t hostArea104[24];
    PaletteEntry hostPalette[256];  // the kernel stand-in keeps the palette here
};
static_assert(offsetof(BitmapDescriptor, width) == 12);
static_assert(offsetof(BitmapDescriptor, height) == 16);
static_assert(offsetof(BitmapDescriptor, bitsPerPixel) == 20);
static_assert(offsetof(BitmapDescriptor, bytesPerLine) == 24);
static_assert(offsetof(BitmapDescriptor, bitmapFlags) == 36);
static_assert(offsetof(BitmapDescriptor, colorCount) == 40);
static_assert(offsetof(BitmapDescriptor, rowOrder) == 48);
static_assert(offsetof(BitmapDescriptor, clearedOnLoad) == 52);
static_assert(offsetof(BitmapDescriptor, left) == 80);
static_assert(offsetof(BitmapDescriptor, top) == 84);
static_assert(offsetof(BitmapDescriptor, delay) == 88);
static_assert(offsetof(BitmapDescriptor, transparentColor) == 96);
static_assert(offsetof(BitmapDescriptor, disposal) == 100);
static_assert(sizeof(BitmapDescriptor) == 1152);

// ---------------------------------------------------------------------------
// fltInfo: FileOptions, FileInfo, ReadCache, InfoRequest.

struct FileOptions {
    uint8_t hostArea0[20];
    int32_t pageNumber;  // counted from 1; 0 and below ask for page 1
    uint8_t hostArea24[8];
};
static_assert(offsetof(FileOptions, pageNumber) == 20);

struct FileInfo {
    uint8_t hostArea0[4];
    int32_t format;
    uint8_t hostArea8[16];
    int32_t width;
    int32_t height;
    // The larger colour table size field plus 1; more for a page whose
    // transparent index lies beyond its colour table: its loaded palette is
    // padded with black to hold the index.
    int32_t bitsPerPixel;
    uint8_t hostArea36[4];
    int32_t imageSize;
    char compression[20];
    int32_t word64;  // set to 1 by a description
    int32_t word68;  // set to 0 by a description
    int32_t pageNumber;
    int32_t totalPages;
    uint8_t hostArea80[8];
    uint32_t infoFlags;
    int32_t loopCount;
    int32_t screenWidth;
    int32_t screenHeight;
    uint32_t backgroundColor;
    PaletteEntry palette[256];
};
static_assert(offsetof(FileInfo, format) == 4);
static_assert(offsetof(FileInfo, width) == 24);
static_assert(offsetof(FileInfo, height) == 28);
static_assert(offsetof(FileInfo, bitsPerPixel) == 32);
static_assert(offsetof(FileInfo, imageSize) == 40);
static_assert(offsetof(FileInfo, compression) == 44);
static_assert(offsetof(FileInfo, word64) == 64);
static_assert(offsetof(FileInfo, word68) == 68);
static_assert(offsetof(FileInfo, pageNumber) == 72);
static_assert(offsetof(FileInfo, totalPages) == 76);
static_assert(offsetof(FileInfo, infoFlags) == 88);
static_assert(offsetof(FileInfo, loopCount) == 92);
static_assert(offsetof(FileInfo, screenWidth) == 96);
static_assert(offsetof(FileInfo, screenHeight) == 100);
static_assert(offsetof(FileInfo, backgroundColor) == 104);
static_assert(offsetof(FileInfo, palette) == 108);
static_assert(sizeof(FileInfo) == 1132);

// The host's record of one open file. The plug-in stores its parse state in
// streamState; the host frees it with KernFreeCache when it discards the cache.
struct ReadCache {
    uint8_t hostArea0[1148];
    int32_t pageCount;
    int32_t requestedPage;
    void* streamState;
    uint32_t cacheFlags;
    uint8_t hostArea1164[12];
    FileInfo* lastInfo;
};
static_assert(offsetof(ReadCache, pageCount) == 1148);
static_assert(offsetof(ReadCache, requestedPage) == 1152);
static_assert(offsetof(ReadCache, streamState) == 1156);
static_assert(offsetof(ReadCache, cacheFlags) == 1160);
static_assert(offsetof(ReadCache, lastInfo) == 1176);
static_assert(sizeof(ReadCache) == 1180);

struct InfoRequest {
    uint8_t hostArea0[4];
    int32_t stream;  // opened by the host, read through, left open
    FileInfo* fileInfo;
    ReadCache* readCache;
    uint8_t hostArea16[44];
    ThreadSettings* threadSettings;
    uint8_t hostArea64[580];
    FileOptions* fileOptions;
};
static_assert(offsetof(InfoRequest, stream) == 4);
static_assert(offsetof(InfoRequest, fileInfo) == 8);
static_assert(offsetof(InfoRequest, readCache) == 12);
static_assert(offsetof(InfoRequest, threadSettings) == 60);
static_assert(offsetof(InfoRequest, fileOptions) == 644);
static_assert(sizeof(InfoRequest) == 648);

// ---------------------------------------------------------------------------
// fltLoad: LoadRequest and the row callback.

typedef int32_t(FLT_CALL* RowCallback)(FileInfo* fileInfo, BitmapDescriptor* bitmap, uint8_t* row,
                                       int32_t rowFlags, int32_t rowNumber, int32_t rowCount,
                                       uint32_t userData);

struct LoadRequest {
    const char* fileName;
    BitmapDescriptor* bitmap;
    uint8_t hostArea8[4];
    RowCallback rowCallback;
    uint32_t callbackUserData;
    uint8_t hostArea20[36];
    int32_t loadDirect;  // non-zero: an interlaced page is delivered in stored order
    uint8_t hostArea60[28];
    FileInfo* fileInfo;
    ReadCache* readCache;
    uint8_t hostArea96[1660];
    ThreadSettings* threadSettings;
    uint8_t hostArea1760[68];
    FileOptions* fileOptions;
};
static_assert(offsetof(LoadRequest, fileName) == 0);
static_assert(offsetof(LoadRequest, bitmap) == 4);
static_assert(offsetof(LoadRequest, rowCallback) == 12);
static_assert(offsetof(LoadRequest, callbackUserData) == 16);
static_assert(offsetof(LoadRequest, loadDirect) == 56);
static_assert(offsetof(LoadRequest, fileInfo) == 88);
static_assert(offsetof(LoadRequest, readCache) == 92);
static_assert(offsetof(LoadRequest, threadSettings) == 1756);
static_assert(offsetof(LoadRequest, fileOptions) == 1828);
static_assert(sizeof(LoadRequest) == 1832);

// ---------------------------------------------------------------------------
// fltSave: SaveOptions, PaletteInfo, the comment table, the save callbacks and
// SaveRequest.

struct SaveOptions {
    uint8_t hostArea0[12];
    uint32_t optionFlags;
    uint8_t hostArea16[4];
    int32_t pageNumber;  // 1-based position to insert or replace; -1 the last page
    int32_t screenWidth;
    int32_t screenHeight;
    uint32_t loopCount;  // low 16 bits are written
    uint32_t backgroundColor;
    PaletteEntry palette[256];
};
static_assert(offsetof(SaveOptions, optionFlags) == 12);
static_assert(offsetof(SaveOptions, pageNumber) == 20);
static_assert(offsetof(SaveOptions, screenWidth) == 24);
static_assert(offsetof(SaveOptions, screenHeight) == 28);
static_assert(offsetof(SaveOptions, loopCount) == 32);
static_assert(offsetof(SaveOptions, backgroundColor) == 36);
static_assert(offsetof(SaveOptions, palette) == 40);
static_assert(sizeof(SaveOptions) == 1064);

// What the host's prepare callback hands back beside the prepared bitmap.
struct PaletteInfo {
    uint8_t hostArea0[8];
    PaletteEntry palette[256];
    uint8_t hostArea1032[1024];
    int32_t colorCount;
};
static_assert(offsetof(PaletteInfo, palette) == 8);
static_assert(offsetof(PaletteInfo, colorCount) == 2056);
static_assert(sizeof(PaletteInfo) == 2060);

struct CommentTable {
    uint8_t hostArea0[24];
    const char* text;  // null: the page has no comment
    uint32_t length;
};
static_assert(offsetof(CommentTable, text) == 24);
static_assert(offsetof(CommentTable, length) == 28);
static_assert(sizeof(CommentTable) == 32);

typedef int32_t(FLT_CALL* PrepareBitmapCallback)(BitmapDescriptor* bitmap, BitmapDescriptor** prepared,
                                                 int32_t bitsPerPixel, uint32_t* saveFlags, int32_t zero,
                                                 int32_t one, uint32_t callbackParam1,
                                                 uint32_t callbackParam2, PaletteInfo** paletteInfo);
typedef int32_t(FLT_CALL* ReleaseBitmapCallback)(BitmapDescriptor* bitmap, BitmapDescriptor** prepared,
                                                 uint32_t* saveFlags, void* noRowBuffer,
                                                 PaletteInfo** paletteInfo);
typedef int32_t(FLT_CALL* FetchRowCallback)(BitmapDescriptor* bitmap, BitmapDescriptor* prepared,
                                            uint8_t* rowBuffer, int32_t rowIndex, int32_t rowCount,
                                            uint32_t saveFlags, uint32_t callbackParam1,
                                            uint32_t callbackParam2, PaletteInfo* paletteInfo);

struct SaveRequest {
    const char* fileName;
    BitmapDescriptor* bitmap;
    int32_t bitsPerPixel;  // of the GIF page, 1 to 8
    uint8_t hostArea12[4];
    uint32_t saveFlags;
    uint32_t callbackParam1;
    uint32_t callbackParam2;
    uint8_t hostArea28[1666];
    PrepareBitmapCallback prepareBitmap;
    ReleaseBitmapCallback releaseBitmap;
    FetchRowCallback fetchRow;
    uint8_t hostArea1706[32];
    CommentTable* commentTable;
    uint8_t hostArea1742[176];
    ThreadSettings* threadSettings;
    uint8_t hostArea1922[522];
    SaveOptions* options;
};
static_assert(offsetof(SaveRequest, fileName) == 0);
static_assert(offsetof(SaveRequest, bitmap) == 4);
static_assert(offsetof(SaveRequest, bitsPerPixel) == 8);
static_assert(offsetof(SaveRequest, saveFlags) == 16);
static_assert(offsetof(SaveRequest, callbackParam1) == 20);
static_assert(offsetof(SaveRequest, callbackParam2) == 24);
static_assert(offsetof(SaveRequest, prepareBitmap) == 1694);
static_assert(offsetof(SaveRequest, releaseBitmap) == 1698);
static_assert(offsetof(SaveRequest, fetchRow) == 1702);
static_assert(offsetof(SaveRequest, commentTable) == 1738);
static_assert(offsetof(SaveRequest, threadSettings) == 1918);
static_assert(offsetof(SaveRequest, options) == 2444);
static_assert(sizeof(SaveRequest) == 2448);

// ---------------------------------------------------------------------------
// fltComment and fltDeletePage.

struct CommentRequest {
    const char* fileName;
    int32_t commentKind;  // only COMMENT_KIND_TEXT is served
    char* buffer;         // null asks for the length only
    uint32_t bufferSize;
    uint8_t hostArea16[1148];
    ThreadSettings* threadSettings;
    uint8_t hostArea1168[44];
    FileOptions* fileOptions;
};
static_assert(offsetof(CommentRequest, fileName) == 0);
static_assert(offsetof(CommentRequest, commentKind) == 4);
static_assert(offsetof(CommentRequest, buffer) == 8);
static_assert(offsetof(CommentRequest, bufferSize) == 12);
static_assert(offsetof(CommentRequest, threadSettings) == 1164);
static_assert(offsetof(CommentRequest, fileOptions) == 1212);
static_assert(sizeof(CommentRequest) == 1216);

struct DeletePageRequest {
    const char* fileName;
    int32_t pageNumber;  // image pages only, from 1; -1 the last page
    uint8_t hostArea8[1650];
    ThreadSettings* threadSettings;
};
static_assert(offsetof(DeletePageRequest, fileName) == 0);
static_assert(offsetof(DeletePageRequest, pageNumber) == 4);
static_assert(offsetof(DeletePageRequest, threadSettings) == 1658);
static_assert(sizeof(DeletePageRequest) == 1662);

#pragma pack(pop)

// ---------------------------------------------------------------------------
// The plug-in's exports. On Windows they are found by name or by ordinal:
// DllMain 1, fltInfo 100, fltLoad 101, fltSave 102, fltComment 103,
// fltDeletePage 104.
enum : int32_t {
    ORDINAL_DLL_MAIN = 1,
    ORDINAL_FLT_INFO = 100,
    ORDINAL_FLT_LOAD = 101,
    ORDINAL_FLT_SAVE = 102,
    ORDINAL_FLT_COMMENT = 103,
    ORDINAL_FLT_DELETE_PAGE = 104,
};

// Module entry reasons of DllMain.
enum : uint32_t {
    MODULE_PROCESS_DETACH = 0,
    MODULE_PROCESS_ATTACH = 1,
    MODULE_THREAD_ATTACH = 2,
    MODULE_THREAD_DETACH = 3,
};

typedef int32_t(FLT_CALL* FltEntryPoint)(void* requestBlock);

#ifdef __cplusplus
extern "C" {
#endif
int32_t FLT_CALL fltInfo(InfoRequest* request);
int32_t FLT_CALL fltLoad(LoadRequest* request);
int32_t FLT_CALL fltSave(SaveRequest* request);
int32_t FLT_CALL fltComment(CommentRequest* request);
int32_t FLT_CALL fltDeletePage(DeletePageRequest* request);
int32_t FLT_CALL DllMain(void* instance, uint32_t reason, void* reserved);
#ifdef __cplusplus
}
#endif

#endif
