/*
 * Reads PNG files into RGBA pixels, and writes RGBA pixels as PNG or palette indices as binary
 * PGM. A reader first brings the file's bytes into memory and lets stb work on that buffer; a
 * writer builds the complete output in a byte vector and hands it to WriteNewFile in one call.
 * Trouble with a file is thrown as HostFailure, with the path in its message.
 */
#include "host/gifpage/image_files.h"

#include <fcntl.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/gifpage/host_failures.h"
#include "host/gifpage/native_files.h"
#include "host/gifpage/output_file.h"

// PNG only: no other decoder of the library is reachable from a file name.
// Nor its float pictures: their gamma, the one use of the maths library,
// would have the program load it.
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

// The limit is a stopping point, not an exact length: it is tested after a whole chunk has been
// appended. With most = 64, a 200,000-byte file can still give back up to 65,536 bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t most = SIZE_MAX) {
    FileStatus status = StatFile(path);
    if (status.kind == FileKind::MISSING) throw HostFailure{path + ": no such file"};
    if (status.kind == FileKind::FOLDER) throw HostFailure{path + " is a folder, not a PNG picture"};
    int fd = OpenNative(path, O_RDONLY, 0);
    if (fd < 0) throw HostFailure{"cannot open " + path + " (" + LastFailure() + ")"};
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool failed = false;
    for (;;) {
        auto got = read(fd, chunk, sizeof chunk);
        if (got < 0) failed = true;
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() >= most) break;
    }
    // Closed before the failure is thrown, so that a read error leaves no descriptor open.
    close(fd);
    if (failed) throw HostFailure{"cannot read " + path};
    return bytes;
}

void AppendBytes(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

}  // namespace

RgbaImage ReadPng(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    // stb takes the length as an int; 0x7FFFFFFF is the largest value the cast below keeps.
    if (bytes.size() > 0x7FFFFFFF) throw HostFailure{path + " is too large"};
    int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        throw HostFailure{path + " is not a PNG picture (" + std::string(stbi_failure_reason()) + ")"};
    }
    // Judged from the header, before any pixels are decoded. The product is taken in 64 bits
    // because 65535 x 65535 = 4,294,836,225 overflows a 32-bit int.
    if (int64_t{width} * height > LARGEST_PICTURE_PIXELS || width > 65535 || height > 65535) {
        throw HostFailure{path + " is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")"};
    }
    // The final 4 makes stb deliver four bytes a pixel whatever the file holds; channels receives
    // the file's own count.
    uint8_t* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (pixels == nullptr) throw HostFailure{"cannot decode " + path + ": " + stbi_failure_reason()};
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

void ReadPngSize(const std::string& path, int32_t* width, int32_t* height) {
    // The size is in the head of the file (its IHDR chunk); nothing else is
    // read.
    std::vector<uint8_t> bytes = ReadWholeFile(path, 64);
    // Results land in locals first, so the caller's width and height stay untouched when this
    // throws.
    int channels = 0;
    int w = 0;
    int h = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
        throw HostFailure{path + " is not a PNG picture (" + std::string(stbi_failure_reason()) + ")"};
    }
    *width = w;
    *height = h;
}

void WritePng(const std::string& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) throw HostFailure{"cannot write an empty picture to " + path};
    std::vector<uint8_t> bytes;
    // Rows are packed without padding, so pixels must hold width * height * 4 bytes.
    if (!stbi_write_png_to_func(AppendBytes, &bytes, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4)) {
        throw HostFailure{"cannot encode " + path};
    }
    WriteNewFile(path, bytes);
}

// The indices are written as grey values, one byte each. A 3 x 2 picture gets the 11-byte head
// "P5\n3 2\n255\n" followed by its 6 indices; the caller must supply exactly width * height of
// them.
void WritePgm(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& indices) {
    if (width <= 0 || height <= 0) throw HostFailure{"cannot write an empty picture to " + path};
    std::string head = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), indices.begin(), indices.end());
    WriteNewFile(path, bytes);
}

// Only the name's characters are lowered, so the extension must be passed in lower case.
bool HasExtension(const std::string& name, const std::string& extension) {
    if (name.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
        char c = name[name.size() - extension.size() + i];
        // The cast matters: tolower is undefined for the negative values that a plain char can
        // hold.
        if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
    }
    return true;
}
