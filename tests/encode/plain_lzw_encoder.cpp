#include "tests/encode/plain_lzw_encoder.h"

#include <cstring>

#include "encode/lzw_rows.h"
#include "frame/stream_writer.h"

namespace {

// Entry n keeps the low n bits.
const uint32_t CODE_MASKS[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The length byte, then the data, to the writer.
void FlushPacket(StreamWriter* writer, LzwEncoder* encoder) {
    int32_t length = encoder->packetLength;
    if (length == 0) return;
    encoder->packetLength = 0;
    if (encoder->writeResult != FLT_OK) return;
    uint8_t lengthByte = static_cast<uint8_t>(length);
    if (!WriteToStream(writer, &lengthByte, 1) || !WriteToStream(writer, encoder->packet, length)) {
        encoder->writeResult = FLT_ERR_WRITE;
    }
}

void AppendByte(StreamWriter* writer, LzwEncoder* encoder, uint8_t value) {
    encoder->packet[encoder->packetLength++] = value;
    if (encoder->packetLength >= LZW_PACKET_BYTES) FlushPacket(writer, encoder);
}

// Every byte 0xFF: every key -1, the empty slot.
void ClearHashKeys(int32_t* hashKeys, int32_t hashSize) {
    std::memset(hashKeys, 0xFF, static_cast<size_t>(hashSize) * sizeof(int32_t));
}

// The number of doublings that take hashSize to 65536 or more, taken from 8:
// spreads the pixel over the slot bits above the prefix.
int32_t HashShift(int32_t hashSize) {
    int32_t doublings = 0;
    for (int32_t size = hashSize; size > 0 && size < 65536; size *= 2) ++doublings;
    return 8 - doublings;
}

// The slot that holds key, or the slot where a miss stores it. A probe moves
// by hashSize - slot each step; a slot holding 0 or an empty one ends it.
int32_t FindSlot(const int32_t* hashKeys, int32_t hashSize, int32_t key, int32_t slot) {
    int32_t stored = hashKeys[slot];
    if (stored == key || stored < 0) return slot;
    int32_t displacement = slot == 0 ? 1 : hashSize - slot;
    do {
        slot -= displacement;
        if (slot < 0) slot += hashSize;
        stored = hashKeys[slot];
    } while (stored != key && stored > 0);
    return slot;
}

void PutCode(StreamWriter* writer, LzwEncoder* encoder, int32_t code) {
    encoder->bitBuffer &= CODE_MASKS[encoder->bitCount];
    if (encoder->bitCount > 0) {
        encoder->bitBuffer |= static_cast<uint32_t>(code) << encoder->bitCount;
    } else {
        encoder->bitBuffer = static_cast<uint32_t>(code);
    }
    encoder->bitCount += encoder->codeSize;
    while (encoder->bitCount >= 8) {
        AppendByte(writer, encoder, static_cast<uint8_t>(encoder->bitBuffer));
        encoder->bitBuffer >>= 8;
        encoder->bitCount -= 8;
    }

    // The width grows after the code that was emitted when the last code of
    // the current width had been assigned; a clear code returns it to the
    // initial width.
    if (encoder->nextCode > encoder->maxCode || encoder->resetPending) {
        if (encoder->resetPending) {
            encoder->codeSize = encoder->initialCodeSize;
            encoder->maxCode = (1 << encoder->codeSize) - 1;
            encoder->resetPending = 0;
        } else {
            ++encoder->codeSize;
            encoder->maxCode =
                encoder->codeSize == encoder->maxCodeSize ? encoder->codeLimit : (1 << encoder->codeSize) - 1;
        }
    }

    if (code == encoder->endCode) {
        // The last byte's bits above the end code are zero.
        while (encoder->bitCount > 0) {
            AppendByte(writer, encoder, static_cast<uint8_t>(encoder->bitBuffer));
            encoder->bitBuffer >>= 8;
            encoder->bitCount -= 8;
        }
        encoder->bitCount = 0;
        FlushPacket(writer, encoder);
    }
}

}  // namespace

int32_t PlainLzwEncodeImage(const SaveRequest* request, LzwEncoder* encoder, int32_t initialCodeSize,
                            StreamWriter* writer, BitmapDescriptor* bitmap, BitmapDescriptor* prepared,
                            uint8_t* rowBuffer, uint32_t saveFlags, uint32_t callbackParam1,
                            uint32_t callbackParam2, int32_t* hashKeys, int32_t* hashCodes,
                            PaletteInfo* paletteInfo) {
    encoder->initialCodeSize = initialCodeSize;
    encoder->codeSize = initialCodeSize;
    encoder->maxCode = (1 << encoder->codeSize) - 1;
    encoder->resetPending = 0;
    encoder->packetLength = 0;
    encoder->clearCode = 1 << (initialCodeSize - 1);
    encoder->endCode = encoder->clearCode + 1;
    encoder->nextCode = encoder->clearCode + 2;
    encoder->writeResult = FLT_OK;

    const int32_t width = bitmap->width;
    const int32_t height = bitmap->height;
    const int32_t hashSize = encoder->hashSize;
    const int32_t maxCodeSize = encoder->maxCodeSize;
    const int32_t hashShift = HashShift(hashSize);

    // A page without pixels has no row to fetch: its data is a clear code and
    // the end code.
    if (width <= 0 || height <= 0) {
        PutCode(writer, encoder, encoder->clearCode);
        PutCode(writer, encoder, encoder->endCode);
        return encoder->writeResult;
    }

    const RowSource source = {request,   bitmap,         prepared,       rowBuffer,
                              saveFlags, callbackParam1, callbackParam2, paletteInfo};
    RowOrder order = {0, 0, height, (request->options->optionFlags & OPT_INTERLACE) != 0};
    uint32_t pixelBits = 0;

    int32_t result = FetchImageRow(source, order.row, encoder->clearCode, &pixelBits);
    if (result != FLT_OK) return result;
    AdvanceRow(&order);

    int32_t prefix = rowBuffer[0];
    int32_t x = 1;
    ClearHashKeys(hashKeys, hashSize);
    PutCode(writer, encoder, encoder->clearCode);
    if (encoder->writeResult != FLT_OK) return encoder->writeResult;

    for (;;) {
        for (; x < width; ++x) {
            int32_t pixel = rowBuffer[x];
            int32_t key = (pixel << maxCodeSize) + prefix;
            int32_t slot = FindSlot(hashKeys, hashSize, key, (pixel << hashShift) ^ prefix);
            if (hashKeys[slot] == key) {
                prefix = hashCodes[slot];
                continue;
            }

            PutCode(writer, encoder, prefix);
            if (encoder->writeResult != FLT_OK) return encoder->writeResult;
            prefix = pixel;
            if (encoder->nextCode < encoder->codeLimit) {
                hashCodes[slot] = encoder->nextCode++;
                hashKeys[slot] = key;
            } else {
                // The string table is full: start it afresh.
                ClearHashKeys(hashKeys, hashSize);
                encoder->nextCode = encoder->clearCode + 2;
                encoder->resetPending = 1;
                PutCode(writer, encoder, encoder->clearCode);
                if (encoder->writeResult != FLT_OK) return encoder->writeResult;
            }
        }
        if (order.row >= height) break;
        result = FetchImageRow(source, order.row, encoder->clearCode, &pixelBits);
        if (result != FLT_OK) return result;
        AdvanceRow(&order);
        x = 0;
    }

    PutCode(writer, encoder, prefix);
    PutCode(writer, encoder, encoder->endCode);
    return encoder->writeResult;
}
