// A GIF file kept as its parts, so that a test can name the bytes each page
// holds (in the page locator's sense: everything from the block after the
// previous image's data to the terminator of its own) and build the file
// expected after pages are removed, reordered or added.
#ifndef GIFFLT_TESTS_PAGED_GIF_H
#define GIFFLT_TESTS_PAGED_GIF_H

#include <cstdint>
#include <vector>

#include "tests/support/gif_builder.h"

struct PagedGif {
    Bytes head;                // header, screen, global table, blocks that stay in front of page 1
    std::vector<Bytes> pages;  // each page's bytes
    Bytes end = {0x3B};        // the trailer and anything behind it

    Bytes build() const;
    // The file with the given pages (indices from 0), in that order.
    Bytes withPages(const std::vector<int>& order) const;
    // Offset of the first byte of page index, and of its last byte.
    int32_t first(int index) const;
    int32_t last(int index) const;
};

// An image page of width x height pixels all of one value, minimum code size
// 2, with a graphic control extension carrying delay (hundredths) in front.
Bytes ImagePage(uint8_t value, int width = 3, int height = 2, uint16_t delay = 0);

// Three image pages behind a looping extension, on a 4-entry global table.
PagedGif ThreeImageGif();

#endif
