/*
 * Serialises compactly: an indent of -1 keeps everything on one line.
 */
#include "host/gifpage/json_text.h"

std::string JsonLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
