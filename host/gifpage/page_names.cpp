/*
 * Builds output names by filling a page number into a pattern. One scanner serves both the check,
 * which insists on exactly one number, and the naming, which ignores the count. A pattern must
 * therefore pass CheckPageNamePattern before PageName uses it.
 */
#include "host/gifpage/page_names.h"

#include <cctype>

#include "host/gifpage/host_failures.h"

namespace {

// Expands the pattern for the page; counts the page numbers it holds, or
// returns -1 for a conversion other than %d, %0Nd and %%.
int32_t Expand(const std::string& pattern, int32_t page, std::string* name) {
    int32_t numbers = 0;
    name->clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *name += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        size_t width = 0;
        bool zeros = j < pattern.size() && pattern[j] == '0';
        // Stops once width reaches 10, so it stays at most 99 and cannot overflow; a third
        // significant digit then fails the test for d, and %123d gives -1.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && width < 10) {
            width = width * 10 + static_cast<size_t>(pattern[j] - '0');
            ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd') return -1;
        std::string digits = std::to_string(page);
        // For page 7, %03d gives 007 and %3d gives two spaces and 7; a longer number is not cut.
        if (digits.size() < width) digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
        *name += digits;
        ++numbers;
        i = j;
    }
    return numbers;
}

}  // namespace

void CheckPageNamePattern(const std::string& pattern) {
    std::string name;
    if (Expand(pattern, 1, &name) != 1) {
        throw UsageError{"with --all the output name needs one %d for the page number (as in page-%d.png), not \"" +
                         pattern + "\""};
    }
}

std::string PageName(const std::string& pattern, int32_t page) {
    std::string name;
    Expand(pattern, page, &name);
    return name;
}
