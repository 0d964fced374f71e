// The first LZW encoder, kept as the referee of the one the plug-in uses: the
// same arguments, results, writer writes and row fetches, written the plain
// way (a call per code, a byte at a time into the packet, the probe as a
// function of its own).
#ifndef GIFFLT_TESTS_PLAIN_LZW_ENCODER_H
#define GIFFLT_TESTS_PLAIN_LZW_ENCODER_H

#include <cstdint>

#include "encode/lzw_encoder.h"
#include "frame/stream_writer.h"

int32_t PlainLzwEncodeImage(const SaveRequest* request, LzwEncoder* encoder, int32_t initialCodeSize,
                            StreamWriter* writer, BitmapDescriptor* bitmap, BitmapDescriptor* prepared,
                            uint8_t* rowBuffer, uint32_t saveFlags, uint32_t callbackParam1,
                            uint32_t callbackParam2, int32_t* hashKeys, int32_t* hashCodes,
                            PaletteInfo* paletteInfo);

#endif
