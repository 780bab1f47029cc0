#pragma once

#include <string_view>

namespace storvane::http {

// False when the value holds a control character other than the horizontal
// tab (bytes 0 to 31 except 9, and 127): such a value would end the header
// early or let its sender add headers of its own.
bool is_valid_header_value(std::string_view value);

} // namespace storvane::http
