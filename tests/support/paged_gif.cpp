/*
 * Joins head, pages and end into one file, and derives each page's offsets from the sizes of the
 * parts in front of it.
 */
#include "tests/support/paged_gif.h"

Bytes PagedGif::build() const {
    std::vector<int> all;
    for (size_t i = 0; i < pages.size(); ++i) all.push_back(static_cast<int>(i));
    return withPages(all);
}

Bytes PagedGif::withPages(const std::vector<int>& order) const {
    Bytes out = head;
    for (int index : order) out.insert(out.end(), pages.at(index).begin(), pages.at(index).end());
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// With a head of 10 bytes and pages of 4 and 6, first(1) is 14 and last(1) is 19. An index equal
// to the page count gives the offset of end.
int32_t PagedGif::first(int index) const {
    size_t offset = head.size();
    for (int i = 0; i < index; ++i) offset += pages.at(i).size();
    return static_cast<int32_t>(offset);
}

int32_t PagedGif::last(int index) const { return first(index) + static_cast<int32_t>(pages.at(index).size()) - 1; }

Bytes ImagePage(uint8_t value, int width, int height, uint16_t delay) {
    return GifBuilder()
        .graphicControl(0x04, delay, 0)
        .image(width, height, Bytes(static_cast<size_t>(width * height), value), 2)
        .build();
}

PagedGif ThreeImageGif() {
    PagedGif gif;
    gif.head = GifBuilder().header().screen(3, 2, 4).colorTable(4).loop(0).build();
    gif.pages = {ImagePage(1, 3, 2, 10), ImagePage(2, 3, 2, 20), ImagePage(3, 3, 2, 30)};
    return gif;
}
