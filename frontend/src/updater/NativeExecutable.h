#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace storvane::updater {

// Whether `bytes` are an executable this program's platform runs: an ELF
// file of this build's word size, byte order and machine, of the kind the
// loader starts (an executable or a position-independent one). The release
// service names a Windows build; on this platform such a file, or anything
// else, is refused before it can replace the program. The error says why.
std::expected<void, std::string> check_native_executable(std::string_view bytes);

} // namespace storvane::updater
