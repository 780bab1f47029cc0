#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the workspaces read what the user typed.
namespace storvane::workspace {

// The text without leading and trailing white space (the Unicode
// White_Space characters: blanks, tabs, line breaks, no-break and
// ideographic spaces and the like).
std::string_view trim_white_space(std::string_view text);

// A percentage typed into a number field, as basis points: the whole text
// read as a decimal number (a text that is not one counts as 0), limited to
// 0 to 100, times 100, rounded half away from zero. "33.333" is 3333,
// "100.5" is 10000, "-3" and "" are 0.
std::uint16_t percent_input_to_bps(std::string_view text);

// The text read as a decimal number, or none when it is not one as a whole.
// Accepts an optional sign, digits with an optional fraction and exponent,
// "inf" and "nan".
bool read_decimal(std::string_view text, double& value);

} // namespace storvane::workspace
