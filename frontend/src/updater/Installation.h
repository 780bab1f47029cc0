#pragma once

#include <filesystem>
#include <string_view>

#include "updater/UpdateError.h"

// Putting a verified update in place of the program and starting it. On
// this platform the new file is written beside the executable and renamed
// over it, so the executable's path names the old program or the new one,
// never a part of either; the running process keeps its loaded image.
namespace storvane::updater {

// The path of the running executable, as the system reports it through
// `link` (the process's own link to its image). A failure is the system's
// own error text, with no words of ours around it.
std::expected<std::filesystem::path, UpdateError>
running_executable(std::filesystem::path const& link = "/proc/self/exe");

// Where the update for `version` is staged: beside `executable`, named
// "Storvane-" and the version and ".update". The version has passed the
// semantic-version parser, so it holds only letters, digits, ".", "-", "+".
std::filesystem::path staged_update_path(std::filesystem::path const& executable, std::string_view version);

// Writes `bytes` to `staged` (replacing an older file there, never following
// a link) with the permissions of `executable`, and flushes it.
std::expected<void, UpdateError> stage_update(std::filesystem::path const& staged, std::string_view bytes,
                                              std::filesystem::path const& executable);

// Renames the staged file over the executable; the staged file stays when
// that fails.
std::expected<void, UpdateError> replace_executable(std::filesystem::path const& staged,
                                                    std::filesystem::path const& executable);

// Starts `executable` with no arguments, this process's working directory
// and environment, and does not wait for it.
std::expected<void, UpdateError> start_executable(std::filesystem::path const& executable);

} // namespace storvane::updater
