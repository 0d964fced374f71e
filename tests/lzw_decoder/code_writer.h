// Codes written at the widths the decoder reads them: the minimum code size
// plus one after a clear code, one bit more each time the table reaches the
// next power of two, at most 12 bits once the table is full.
#ifndef GIFFLT_TESTS_CODE_WRITER_H
#define GIFFLT_TESTS_CODE_WRITER_H

#include <vector>

#include "tests/support/gif_builder.h"

class CodeWriter {
public:
    explicit CodeWriter(int minCodeSize)
        : minCodeSize_(minCodeSize), clear_(1 << minCodeSize), width_(minCodeSize + 1) {
        reset();
    }

    int clearCode() const { return clear_; }
    int endCode() const { return clear_ + 1; }
    int nextCode() const { return next_; }

    CodeWriter& clear() {
        codes_.push_back(Code{clear_, width_});
        reset();
        return *this;
    }
    CodeWriter& end() {
        codes_.push_back(Code{clear_ + 1, width_});
        return *this;
    }
    // Any other code; every code but the first after a clear adds an entry.
    CodeWriter& code(int value) {
        codes_.push_back(Code{value, width_});
        if (first_) {
            first_ = false;
        } else if (next_ < 4096) {
            next_ += 1;
            if (next_ >= limit_ && limit_ < 4096) {
                limit_ *= 2;
                width_ += 1;
            }
        }
        return *this;
    }
    Bytes bytes() const { return PackCodes(codes_); }

private:
    void reset() {
        width_ = minCodeSize_ + 1;
        next_ = clear_ + 2;
        limit_ = 2 * clear_;
        first_ = true;
    }

    int minCodeSize_;
    int clear_;
    int width_;
    int next_ = 0;
    int limit_ = 0;
    bool first_ = true;
    std::vector<Code> codes_;
};

// Data cut into sub-blocks of the given sizes (the last size repeats), with
// the terminator.
inline Bytes SubBlocksOfSizes(const Bytes& data, const std::vector<int>& sizes) {
    Bytes out;
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        size_t size = static_cast<size_t>(sizes[i < sizes.size() ? i : sizes.size() - 1]);
        if (size > data.size() - at) size = data.size() - at;
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), data.begin() + at, data.begin() + at + size);
        at += size;
    }
    out.push_back(0);
    return out;
}

#endif
