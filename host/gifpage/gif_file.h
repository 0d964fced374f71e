// One GIF file as the host holds it between calls: the read cache with the
// plug-in's parse state, and the requests that describe, load and comment its
// pages. Pages are counted as fltInfo counts them, plain-text pages included.
#ifndef GIFPAGE_GIF_FILE_H
#define GIFPAGE_GIF_FILE_H

#include <string>

#include "host/gifpage/page_image.h"
#include "host/gifpage/plugin_module.h"

class GifFile {
public:
    GifFile(const PluginEntries& plugin, ThreadSettings* settings, std::string name);
    ~GifFile();  // gives the parse state back to the kernel
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    const std::string& name() const { return name_; }

    // fltInfo for a page; with countPages the description carries the page
    // count. Throws PluginFailure.
    const FileInfo& Describe(int32_t page, bool countPages = false);
    int32_t CountPages();
    // Throws HostFailure when the page is not in the file: fltInfo describes
    // the last page for any number beyond it.
    void RequirePage(int32_t page);

    // fltInfo, then fltLoad, for a page. Throws PluginFailure.
    PageImage Load(int32_t page);

    // fltComment: the bytes of the comment in force for a page.
    std::string Comment(int32_t page);

    // Whether fltInfo named the page a plain-text page.
    static bool IsTextPage(const FileInfo& info);

private:
    static int32_t FLT_CALL KeepRow(FileInfo* info, BitmapDescriptor* bitmap, uint8_t* row, int32_t flags,
                                    int32_t rowNumber, int32_t rowCount, uint32_t userData);

    const PluginEntries& plugin_;
    ThreadSettings* settings_;
    std::string name_;
    FileOptions options_{};
    FileInfo info_{};
    ReadCache cache_{};
    int32_t pageCount_ = 0;
};

// The table bits of a file's screen descriptor: (byte 10 AND 7) + 1, the bit
// depth at which a page can be added to it. Throws HostFailure.
int32_t FileTableBits(const std::string& name);

bool FileExists(const std::string& name);

#endif
