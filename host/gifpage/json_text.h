// JSON output through nlohmann-json. Text that is not valid UTF-8 (a file
// name may be any bytes) is written with U+FFFD in place of each bad byte,
// so that the output is always valid JSON.
#ifndef GIFPAGE_JSON_TEXT_H
#define GIFPAGE_JSON_TEXT_H

#include <nlohmann/json.hpp>
#include <string>

// One line of JSON, without the newline.
std::string JsonLine(const nlohmann::json& value);

#endif
