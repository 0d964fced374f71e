// fltComment on any bytes, any page, any buffer size or none. Beside the
// checks of every target: a failure leaves the buffer untouched, a success
// writes no more than the smaller of the buffer and the length, the length
// alone comes out the same as with a buffer, and a kind other than the text
// comment opens nothing.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_checks.h"

namespace {

enum : uint8_t {
    LENGTH_ONLY = 0x01,
    OTHER_KIND = 0x02,
};

const char UNTOUCHED = static_cast<char>(0xA5);

int32_t ReadComment(MemoryFiles& files, int32_t page, int32_t kind, std::vector<char>* buffer) {
    FileOptions options{};
    options.pageNumber = page;
    CommentRequest request{};
    request.fileName = "page.gif";
    request.commentKind = kind;
    request.buffer = buffer != nullptr ? buffer->data() : nullptr;
    request.bufferSize = buffer != nullptr ? static_cast<uint32_t>(buffer->size()) : 0;
    request.threadSettings = files.settings();
    request.fileOptions = &options;
    int32_t result = fltComment(&request);
    FuzzExpect(result >= 0 || IsResultCode(result), "fltComment result", result);
    FuzzExpect(options.pageNumber == page, "page number of the options changed");
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t liveBlocks = SettledLiveBlocks();
    FuzzInput input;
    if (!input.parse(data, size)) return 0;
    bool lengthOnly = (input.options & LENGTH_ONLY) != 0;
    int32_t kind = (input.options & OTHER_KIND) != 0 ? input.extra[1] : COMMENT_KIND_TEXT;
    // The exact size, so that the sanitizer sees any write beyond it.
    std::vector<char> buffer(input.extra[0], UNTOUCHED);

    MemoryFiles files;
    files.put("page.gif", input.file);
    ArmFault(input, files);
    int32_t result = ReadComment(files, input.page, kind, lengthOnly ? nullptr : &buffer);
    DisarmFaults(files);
    if (kind != COMMENT_KIND_TEXT) {
        FuzzExpect(result == 0 && files.log().empty(), "another kind of comment read the file");
    }
    size_t copied = result > 0 ? std::min<size_t>(buffer.size(), result) : 0;
    if (lengthOnly) copied = 0;
    for (size_t i = copied; i < buffer.size(); ++i) FuzzExpect(buffer[i] == UNTOUCHED, "buffer written beyond");

    if (!input.faulty() && kind == COMMENT_KIND_TEXT) {
        std::vector<char> other(input.extra[0], UNTOUCHED);
        int32_t again = ReadComment(files, input.page, kind, lengthOnly ? &other : nullptr);
        FuzzExpect(again == result, "length only and with a buffer differ", again);
    }
    ExpectNothingHeld(files, liveBlocks);
    return 0;
}
