// One GIF file as the host holds it between calls: the read cache with the
// plug-in's parse state, and the requests that describe, load and comment its
// pages. Pages are counted as fltInfo counts them, plain-text pages included.
#ifndef GIFPAGE_GIF_FILE_H
#define GIFPAGE_GIF_FILE_H

#include <memory>
#include <string>

#include "host/gifpage/file_streams.h"
#include "host/gifpage/page_image.h"
#include "host/gifpage/plugin_module.h"

// How far a file can be read, page by page, when it may be cut short or
// damaged.
struct PageSurvey {
    int32_t pages = 0;                   // pages that fltInfo describes
    int32_t wholePages = 0;              // of those, pages that load whole
    int32_t failure = FLT_OK;            // what stopped the walk; FLT_OK: it reached the trailer
    const char* entryPoint = "fltInfo";  // the entry point that returned it
    bool damaged() const { return failure != FLT_OK; }
};

class GifFile {
public:
    // With holdStream the file is only read: a small one is held in memory
    // (FileInMemory), and the stream the descriptions read through is opened
    // once and kept open until the end, as a host that only reads the file
    // keeps it; otherwise each description opens and closes it, so that
    // nothing holds the file while it is changed or renamed.
    GifFile(const PluginEntries& plugin, ThreadSettings* settings, std::string name, bool holdStream = false);
    ~GifFile();  // gives the parse state back to the kernel, closes a held stream
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    const std::string& name() const { return name_; }

    // fltInfo for a page; with countPages the description carries the page
    // count. Throws PluginFailure.
    const FileInfo& Describe(int32_t page, bool countPages = false);
    // fltInfo for a page, its failure returned. False, with FLT_OK, when
    // the page lies beyond the last one.
    bool TryDescribe(int32_t page, int32_t* result);
    int32_t CountPages();
    // The pages that are not plain-text pages, as add --insert and delete
    // number them.
    int32_t CountImagePages();
    // Throws HostFailure when the page is not in the file: fltInfo describes
    // the last page for any number beyond it.
    void RequirePage(int32_t page);

    // fltInfo, then fltLoad, for a page. Throws PluginFailure; with result
    // given, a failed load is returned there instead, with the rows that
    // came before it (rowsDelivered).
    PageImage Load(int32_t page, int32_t* result = nullptr);
    // The page's control data (position, delay, disposal, transparency) as
    // fltLoad applies it, stopping the load at its first row: the rest of
    // the image data is passed over, not decoded. Throws PluginFailure.
    PageImage LoadControl(int32_t page, int32_t* result = nullptr);

    // Walks page after page to where the file ends or breaks, loading the
    // last page reached to see whether it is whole.
    PageSurvey Survey();

    // fltComment: the bytes of the comment in force for a page.
    std::string Comment(int32_t page);

    // Whether fltInfo named the page a plain-text page.
    static bool IsTextPage(const FileInfo& info);

private:
    int32_t RunInfo(int32_t page, bool countPages);
    int32_t RunLoad(int32_t page, PageImage* image, bool controlOnly);
    PageImage LoadPage(int32_t page, int32_t* result, bool controlOnly);
    static int32_t FLT_CALL KeepRow(FileInfo* info, BitmapDescriptor* bitmap, uint8_t* row, int32_t flags,
                                    int32_t rowNumber, int32_t rowCount, uint32_t userData);

    const PluginEntries& plugin_;
    ThreadSettings* settings_;
    std::string name_;
    FileOptions options_{};
    FileInfo info_{};
    ReadCache cache_{};
    int32_t pageCount_ = 0;
    bool holdStream_ = false;
    std::unique_ptr<FileInMemory> inMemory_;  // outlives the held stream, which it may serve
    int32_t heldStream_ = STREAM_OPEN_FAILED;
};

// The words for a file that stopped a walk: "t.gif is cut short after page
// 3 of at least 4".
std::string DamageWords(const std::string& name, const PageSurvey& survey);

// Says on standard error where the file breaks, with the entry point's
// result, after what was printed; returns the exit status 1.
int ReportDamage(const std::string& name, const PageSurvey& survey);

// The table bits of a file's screen descriptor: (byte 10 AND 7) + 1, the bit
// depth at which a page can be added to it. Throws HostFailure.
int32_t FileTableBits(const std::string& name);

#endif
