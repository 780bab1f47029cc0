#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace storvane::json {

// Compact JSON text, appended to one growing buffer. A string escapes exactly
// the quotation mark, the backslash and U+0000 to U+001F (\b \t \n \f \r by
// name, the others as \u00xx in lower case); everything else, the solidus,
// DEL and non-ASCII included, is written as its own bytes.
void write_string(std::string& out, std::string_view text);
void write_i64(std::string& out, std::int64_t value);
void write_u64(std::string& out, std::uint64_t value);
void write_bool(std::string& out, bool value);
void write_null(std::string& out);
// The shortest form that reads back as the same number; non-finite as null.
void write_double(std::string& out, double value);

} // namespace storvane::json
