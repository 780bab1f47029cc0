/*
 * Renders a read error as text, with its position only when one was recorded.
 */
#include "json/JsonReadError.h"

namespace storvane::json {

std::string JsonReadError::to_string() const {
    if (!has_position) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

} // namespace storvane::json
