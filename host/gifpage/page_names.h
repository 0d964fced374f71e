// Output names for many pages: a name with one printf-style %d (or %0Nd) for
// the page number. The name is never handed to printf: only those two forms
// and %% are understood, so no other conversion can reach the C library.
#ifndef GIFPAGE_PAGE_NAMES_H
#define GIFPAGE_PAGE_NAMES_H

#include <cstdint>
#include <string>

// Throws UsageError unless the pattern holds exactly one page number.
void CheckPageNamePattern(const std::string& pattern);
std::string PageName(const std::string& pattern, int32_t page);

#endif
