#include "encode/lzw_code_stream.h"

#include "frame/stream_writer.h"

namespace {

// Entry n keeps the low n bits.
const uint32_t CODE_MASKS[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

}  // namespace

CodeStream OpenCodeStream(LzwEncoder* encoder, StreamWriter* writer) {
    return CodeStream{encoder->bitBuffer, encoder->bitCount,     encoder->codeSize,    encoder->maxCode,
                      encoder->nextCode,  encoder->packetLength, encoder->writeResult, writer,
                      encoder->packet};
}

void CloseCodeStream(const CodeStream& codes, LzwEncoder* encoder) {
    encoder->bitBuffer = codes.bitBuffer;
    encoder->bitCount = codes.bitCount;
    encoder->codeSize = codes.codeSize;
    encoder->maxCode = codes.maxCode;
    encoder->nextCode = codes.nextCode;
    encoder->packetLength = codes.packetLength;
    encoder->writeResult = codes.writeResult;
}

int32_t WriteSubBlock(StreamWriter* writer, const uint8_t* packet, int32_t length, int32_t writeResult) {
    if (writeResult != FLT_OK) return writeResult;
    if (!WriteOneByte(writer, static_cast<uint8_t>(length)) || !WriteToStream(writer, packet, length)) {
        return FLT_ERR_WRITE;
    }
    return FLT_OK;
}

void LzwPutCode(StreamWriter* writer, LzwEncoder* encoder, int32_t code) {
    encoder->bitBuffer &= CODE_MASKS[encoder->bitCount];
    CodeStream codes = OpenCodeStream(encoder, writer);
    AppendCode(&codes, static_cast<uint32_t>(code));
    if (encoder->resetPending) {
        ResetWidth(&codes, encoder->initialCodeSize);
        encoder->resetPending = 0;
    } else {
        WidenAfterCode(&codes);
    }

    if (code == encoder->endCode) {
        // The last byte's bits above the end code are zero.
        if (codes.bitCount > 0) {
            codes.packet[codes.packetLength++] = static_cast<uint8_t>(codes.bitBuffer);
            codes.bitBuffer = 0;
            codes.bitCount = 0;
        }
        // At most 254 bytes: a full packet left in AppendCode.
        if (codes.packetLength > 0) {
            codes.writeResult = WriteSubBlock(writer, codes.packet, codes.packetLength, codes.writeResult);
        }
        codes.packetLength = 0;
    }
    CloseCodeStream(codes, encoder);
}
