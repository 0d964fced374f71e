#include "encode/stream_writing.h"

#include "frame/stream_io.h"

namespace {

enum : uint32_t { SUB_BLOCK_LIMIT = 255 };
enum : int32_t { PALETTE_LIMIT = 256 };

}  // namespace

int32_t WriteBytes(int32_t stream, const void* bytes, int32_t count) {
    return StreamWrite(stream, bytes, count) == count ? FLT_OK : FLT_ERR_WRITE;
}

int32_t WriteByte(int32_t stream, uint8_t value) { return WriteBytes(stream, &value, 1); }

int32_t WriteExtensionIntroducer(int32_t stream, uint8_t label) {
    const uint8_t introducer[2] = {0x21, label};
    return WriteBytes(stream, introducer, 2);
}

int32_t WriteSubBlocks(int32_t stream, const uint8_t* data, uint32_t length, bool terminate) {
    while (length > 0) {
        uint32_t piece = length < SUB_BLOCK_LIMIT ? length : SUB_BLOCK_LIMIT;
        int32_t result = WriteByte(stream, static_cast<uint8_t>(piece));
        if (result != FLT_OK) return result;
        result = WriteBytes(stream, data, static_cast<int32_t>(piece));
        if (result != FLT_OK) return result;
        data += piece;
        length -= piece;
    }
    if (terminate) return WriteByte(stream, 0x00);
    return FLT_OK;
}

int32_t WritePalette(int32_t stream, int32_t count, const PaletteEntry* palette) {
    // An empty table writes nothing: a zero-length write would cut the file.
    if (count <= 0) return FLT_OK;
    if (count > PALETTE_LIMIT) count = PALETTE_LIMIT;
    uint8_t triples[3 * PALETTE_LIMIT];
    for (int32_t i = 0; i < count; ++i) {
        triples[3 * i] = palette[i].red;
        triples[3 * i + 1] = palette[i].green;
        triples[3 * i + 2] = palette[i].blue;
    }
    return WriteBytes(stream, triples, 3 * count);
}

int32_t BitsForColors(int32_t count) {
    int32_t bits = 1;
    while (bits < 8 && count > (1 << bits)) bits += 1;
    return bits;
}

bool PalettesEqual(const PaletteEntry* first, const PaletteEntry* second, int32_t firstCount, int32_t secondCount) {
    if (firstCount != secondCount) return false;
    int32_t count = firstCount < PALETTE_LIMIT ? firstCount : PALETTE_LIMIT;
    for (int32_t i = 0; i < count; ++i) {
        if (first[i].red != second[i].red || first[i].green != second[i].green || first[i].blue != second[i].blue) {
            return false;
        }
    }
    return true;
}
