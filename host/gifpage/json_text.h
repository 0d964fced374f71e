// Text in JSON: a string with its quotes and escapes.
#ifndef GIFPAGE_JSON_TEXT_H
#define GIFPAGE_JSON_TEXT_H

#include <string>

std::string JsonString(const std::string& text);

#endif
