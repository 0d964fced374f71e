/*
 * Turns the pieces of a GIF page into bytes for the save's StreamWriter, with its true-or-false
 * results mapped to FLT_OK or FLT_ERR_WRITE. A success may mean only that the bytes were gathered,
 * so the save must still call FlushWriter and check it.
 */
#include "encode/stream_writing.h"

#include "frame/stream_writer.h"

namespace {

enum : uint32_t { SUB_BLOCK_LIMIT = 255 };
enum : int32_t { PALETTE_LIMIT = 256 };

}  // namespace

int32_t WriteBytes(StreamWriter* writer, const void* bytes, int32_t count) {
    return WriteToStream(writer, bytes, count) ? FLT_OK : FLT_ERR_WRITE;
}

int32_t WriteByte(StreamWriter* writer, uint8_t value) { return WriteOneByte(writer, value) ? FLT_OK : FLT_ERR_WRITE; }

int32_t WriteExtensionIntroducer(StreamWriter* writer, uint8_t label) {
    const uint8_t introducer[2] = {0x21, label};
    return WriteBytes(writer, introducer, 2);
}

int32_t WriteSubBlocks(StreamWriter* writer, const uint8_t* data, uint32_t length, bool terminate) {
    while (length > 0) {
        // 600 bytes go out as pieces of 255, 255 and 90; no piece is 0, which a reader would take
        // for the terminator.
        uint32_t piece = length < SUB_BLOCK_LIMIT ? length : SUB_BLOCK_LIMIT;
        int32_t result = WriteByte(writer, static_cast<uint8_t>(piece));
        if (result != FLT_OK) return result;
        result = WriteBytes(writer, data, static_cast<int32_t>(piece));
        if (result != FLT_OK) return result;
        data += piece;
        length -= piece;
    }
    // Without terminate the chain stays open, and the caller must end it.
    if (terminate) return WriteByte(writer, 0x00);
    return FLT_OK;
}

int32_t WritePalette(StreamWriter* writer, int32_t count, const PaletteEntry* palette) {
    if (count <= 0) return FLT_OK;
    // Keeps the loop inside triples, which holds 768 bytes.
    if (count > PALETTE_LIMIT) count = PALETTE_LIMIT;
    uint8_t triples[3 * PALETTE_LIMIT];
    for (int32_t i = 0; i < count; ++i) {
        triples[3 * i] = palette[i].red;
        triples[3 * i + 1] = palette[i].green;
        triples[3 * i + 2] = palette[i].blue;
    }
    return WriteBytes(writer, triples, 3 * count);
}

// Five colours give 3 bits, as 4 < 5 <= 8; counts below 3 give 1, and counts above 256 stay at 8.
int32_t BitsForColors(int32_t count) {
    int32_t bits = 1;
    while (bits < 8 && count > (1 << bits)) bits += 1;
    return bits;
}

bool PalettesEqual(const PaletteEntry* first, const PaletteEntry* second, int32_t firstCount, int32_t secondCount) {
    if (firstCount != secondCount) return false;
    // Equal counts of zero or less compare no entries and pass as equal.
    int32_t count = firstCount < PALETTE_LIMIT ? firstCount : PALETTE_LIMIT;
    for (int32_t i = 0; i < count; ++i) {
        if (first[i].red != second[i].red || first[i].green != second[i].green || first[i].blue != second[i].blue) {
            return false;
        }
    }
    return true;
}
