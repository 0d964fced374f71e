// The oracle of the end-to-end tests: giflib's reading of a GIF file, printed
// as JSON lines. The first line describes the file, each further line one
// frame with its raw palette indices (hexadecimal) and colour map.
#include <gif_lib.h>

#include <cstdio>
#include <string>

namespace {

// Prints what giflib decodes from one GIF, so that its output can be compared with other readers.
// Control runs through main: it opens and decodes the whole file, scans the extensions of all
// images for the loop count, prints the line for the file, and then prints one line per frame. The
// separate scan is needed because the loop count appears in the first line, ahead of the frames
// that may carry it. Error messages go to stderr with exit status 2 for wrong usage and 1 for an
// unreadable file, which keeps stdout to JSON.
std::string Hex(const unsigned char* bytes, size_t count) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High digit first: 0xA5 becomes a5.
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

std::string ColorMapJson(const ColorMapObject* map) {
    // A missing map prints as null, which keeps it distinct from an empty list.
    if (map == nullptr) return "null";
    std::string text = "[";
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        text += (i ? ",[" : "[") + std::to_string(c.Red) + "," + std::to_string(c.Green) + "," +
                std::to_string(c.Blue) + "]";
    }
    return text + "]";
}

// Comments (gathered over their sub-blocks) and the looping extension's count
// from a list of extension blocks.
void ScanExtensions(int count, const ExtensionBlock* blocks, std::string* comments, long* loopCount) {
    for (int i = 0; i < count; ++i) {
        const ExtensionBlock& block = blocks[i];
        if (block.Function == COMMENT_EXT_FUNC_CODE) {
            // Comment bytes are arbitrary, and hexadecimal spares them any JSON escaping.
            std::string text = Hex(block.Bytes, static_cast<size_t>(block.ByteCount));
            // Advancing i along with j makes the outer loop skip the continuation blocks gathered
            // here. The reference to the comment block itself does not move.
            for (int j = i + 1; j < count && blocks[j].Function == CONTINUE_EXT_FUNC_CODE; ++j, ++i) {
                text += Hex(blocks[j].Bytes, static_cast<size_t>(blocks[j].ByteCount));
            }
            *comments += (comments->empty() ? "\"" : ",\"") + text + "\"";
        }
        // The count sits in the following sub-block, low byte first after one leading byte: 5 and
        // 1 give 261. A later extension overwrites an earlier one, and without one the caller's
        // value stays.
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" && i + 1 < count &&
            blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE && blocks[i + 1].ByteCount >= 3) {
            *loopCount = blocks[i + 1].Bytes[1] | (blocks[i + 1].Bytes[2] << 8);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: giflib_frames FILE.gif\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == nullptr) {
        std::fprintf(stderr, "giflib cannot open %s: %s\n", argv[1], GifErrorString(error));
        return 1;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // The error code is read before the close, which frees the structure holding it.
        std::fprintf(stderr, "giflib cannot read %s: %s\n", argv[1], GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return 1;
    }
    // Stays -1 when there is no looping extension, since 0 is a valid count that means endless
    // looping.
    long loopCount = -1;
    std::string trailingComments;
    // The trailing blocks are scanned first, so a count found in an image takes precedence over
    // one found here.
    ScanExtensions(gif->ExtensionBlockCount, gif->ExtensionBlocks, &trailingComments, &loopCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        // Filled only because ScanExtensions needs a target; the frame loop below gathers the
        // comments again for printing.
        std::string frameComments;
        ScanExtensions(gif->SavedImages[i].ExtensionBlockCount, gif->SavedImages[i].ExtensionBlocks,
                       &frameComments, &loopCount);
    }
    std::printf("{\"screenWidth\": %d, \"screenHeight\": %d, \"background\": %d, \"globalColorMap\": %s, "
                "\"frames\": %d, \"loopCount\": %ld, \"trailingComments\": [%s]}\n",
                gif->SWidth, gif->SHeight, gif->SBackGroundColor, ColorMapJson(gif->SColorMap).c_str(),
                gif->ImageCount, loopCount, trailingComments.c_str());
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // These values are what gets printed when the frame has no graphics control block.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        bool hasControl = DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK;
        std::string comments;
        long ignored = -1;
        ScanExtensions(image.ExtensionBlockCount, image.ExtensionBlocks, &comments, &ignored);
        // Widened before multiplying, because two 16-bit dimensions can exceed an int.
        size_t pixels = static_cast<size_t>(desc.Width) * static_cast<size_t>(desc.Height);
        std::printf("{\"frame\": %d, \"left\": %d, \"top\": %d, \"width\": %d, \"height\": %d, "
                    "\"interlaced\": %s, \"control\": %s, \"delay\": %d, \"disposal\": %d, \"transparent\": %d, "
                    "\"userInput\": %s, \"colorMap\": %s, \"comments\": [%s], \"raster\": \"%s\"}\n",
                    i + 1, desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace ? "true" : "false",
                    hasControl ? "true" : "false", control.DelayTime, control.DisposalMode,
                    control.TransparentColor, control.UserInputFlag ? "true" : "false",
                    ColorMapJson(desc.ColorMap).c_str(), comments.c_str(),
                    image.RasterBits ? Hex(image.RasterBits, pixels).c_str() : "");
    }
    DGifCloseFile(gif, &error);
    return 0;
}
