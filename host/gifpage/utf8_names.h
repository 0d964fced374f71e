// UTF-8 and the UTF-16 of the Windows wide API. Both conversions refuse
// what is not valid in their input instead of putting a replacement in, so
// that a name is never turned into the name of another file.
#ifndef GIFPAGE_UTF8_NAMES_H
#define GIFPAGE_UTF8_NAMES_H

#include <string>

bool WideFromUtf8(const std::string& text, std::wstring* wide);
bool Utf8FromWide(const std::wstring& wide, std::string* text);

#endif
