/*
 * Finds the words for a file that could not be read by looking at the file again, apart from any
 * stream the plug-in has open. FileTrouble goes from the file's status to its head and then to its
 * first block, stopping at the first thing wrong. ReadFailureWords asks it first and turns to the
 * plug-in's result code only when it returns an empty string.
 */
#include "host/gifpage/file_trouble.h"

#include <fcntl.h>

#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "frame/host_records.h"
#include "host/gifpage/native_files.h"

namespace {

// Bytes that other kinds of files start with, for naming them.
struct Signature {
    const char* bytes;
    size_t length;
    const char* kind;
};
// A signature longer than HEAD_BYTES could never match, since KindOf is given no more bytes than
// that.
const Signature OTHER_KINDS[] = {
    {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
    {"\xff\xd8\xff", 3, "a JPEG picture"},
    {"BM", 2, "a BMP picture"},
    {"RIFF", 4, "a RIFF file (WebP, WAVE, AVI)"},
    {"%PDF", 4, "a PDF document"},
    {"PK\x03\x04", 4, "a ZIP archive"},
};

// GIF's six bytes of signature and version, then the seven of the logical screen descriptor.
const size_t HEAD_BYTES = 13;

// Accepts tab to carriage return, escape and everything from 0x20 up, so UTF-8 letters pass too.
// Only the few bytes of the head are judged, and none at all is not text.
bool LooksLikeText(const uint8_t* bytes, size_t count) {
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        if (c < 0x09 || (c > 0x0D && c < 0x20 && c != 0x1B)) return false;
    }
    return true;
}

// Signatures go first because some, such as "%PDF", would also pass as text.
std::string KindOf(const uint8_t* bytes, size_t count) {
    for (const Signature& signature : OTHER_KINDS) {
        if (count >= signature.length && std::memcmp(bytes, signature.bytes, signature.length) == 0) {
            return std::string(" (it is ") + signature.kind + ")";
        }
    }
    return LooksLikeText(bytes, count) ? " (it is text)" : "";
}

}  // namespace

// Only 1 takes the singular: "0 pages", "1 page", "2 pages".
std::string CountOf(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FileTrouble(const std::string& name) {
    FileStatus status = StatFile(name);
    switch (status.kind) {
        case FileKind::MISSING:
            return name + ": no such file";
        case FileKind::FOLDER:
            return name + " is a folder, not a GIF file";
        case FileKind::UNREACHABLE:
            return "cannot reach " + name + " (" + status.reason + ")";
        case FileKind::OTHER:
            return name + " is not a regular file";
        case FileKind::REGULAR:
            break;
    }
    if (status.size == 0) return name + " is empty, not a GIF file";
    int fd = OpenNative(name, O_RDONLY, 0);
    if (fd < 0) return "cannot open " + name + " (" + LastFailure() + ")";
    uint8_t head[HEAD_BYTES + 1] = {};
    auto got = read(fd, head, HEAD_BYTES);
    size_t count = got > 0 ? static_cast<size_t>(got) : 0;
    std::string words;
    // Takes GIF87a and GIF89a; with fewer than six bytes the version cannot be checked, so the
    // file counts as another kind.
    if (count < 6 || std::memcmp(head, "GIF8", 4) != 0 || (head[4] != '7' && head[4] != '9') || head[5] != 'a') {
        words = name + " is not a GIF file" + KindOf(head, count);
    } else if (count < HEAD_BYTES) {
        words = name + " is cut short in its head";
    } else {
        // The first block after the head and the global colour table.
        int64_t table = (head[10] & 0x80) ? 3 * (int64_t{2} << (head[10] & 7)) : 0;
        uint8_t block = 0;
        // A packed byte of 0xF7 has bit 7 set and 7 in its low bits: 2 << 7 = 256 colours, 768
        // bytes, so the first block is at 13 + 768 = 781. Seeking past the end succeeds, so it is
        // the one-byte read that shows a file ending inside the table.
        if (lseek(fd, static_cast<long>(HEAD_BYTES + table), SEEK_SET) < 0 || read(fd, &block, 1) != 1) {
            words = name + " is cut short before its first page";
        } else if (block == 0x3B || block == 0x00) {
            words = name + " has no pages";
        }
    }
    close(fd);
    return words;
}

// The wording says "in or before" because a read or format failure does not tell on which side of
// the page's start the bad block lies.
std::string ReadFailureWords(const std::string& name, int32_t page, int32_t result) {
    std::string trouble = FileTrouble(name);
    if (!trouble.empty()) return trouble;
    std::string where = page <= 1 ? "its first page" : "page " + std::to_string(page);
    switch (result) {
        case FLT_ERR_READ:
            return name + " is cut short in or before " + where;
        case FLT_ERR_FORMAT:
            return name + " is damaged in or before " + where + ": a block there is not GIF's";
        case FLT_ERR_LZW:
            return "the image data of page " + std::to_string(page) + " of " + name + " is corrupt";
        case FLT_ERR_NOMEM:
            return "out of memory reading page " + std::to_string(page) + " of " + name;
        case FLT_ERR_OPEN:
            return "cannot open " + name;
        default:
            return "cannot read page " + std::to_string(page) + " of " + name;
    }
}
