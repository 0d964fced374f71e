// Pictures outside GIF: PNG read and written by the stb image libraries, and
// binary PGM (P5) for raw palette indices.
#ifndef GIFPAGE_IMAGE_FILES_H
#define GIFPAGE_IMAGE_FILES_H

#include <string>

#include "host/gifpage/page_image.h"

// Any PNG, as RGBA. Throws HostFailure.
RgbaImage ReadPng(const std::string& path);

// The width and height of a PNG, from its head alone. Throws HostFailure.
void ReadPngSize(const std::string& path, int32_t* width, int32_t* height);

// Both write through an OutputFile. Throw HostFailure.
void WritePng(const std::string& path, const RgbaImage& image);
void WritePgm(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& indices);

// Whether a name ends in the extension, in any case (".png").
bool HasExtension(const std::string& name, const std::string& extension);

#endif
