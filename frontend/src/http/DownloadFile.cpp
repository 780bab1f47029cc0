/*
 * Keeps a download on disk only once it is complete. `create` opens the file, `write` appends
 * chunks and `finish` closes it and marks it as kept; nothing may be written after that, since the
 * handle is gone.
 */
#include "http/DownloadFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace storvane::http {

Result<DownloadFile> DownloadFile::create(std::filesystem::path path) {
    // "e": closed at exec, like every descriptor of the program.
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file)
        return fail(ErrorKind::file, "unable to create " + path.string() + ": " + std::strerror(errno));
    return DownloadFile(std::move(path), file);
}

// The source is left with no handle and counts as finished, so its destructor neither closes the
// stream nor removes the file.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::exchange(other.file_, nullptr)),
      finished_(std::exchange(other.finished_, true)) {}

DownloadFile::~DownloadFile() {
    if (file_) std::fclose(file_);
    if (!finished_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

std::unexpected<Error> DownloadFile::failure(int error_number) const {
    return fail(ErrorKind::file, "unable to write " + path_.string() + ": " + std::strerror(error_number));
}

Status DownloadFile::write(std::span<char const> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return failure(errno);
    return {};
}

Status DownloadFile::finish() {
    // Buffered bytes may reach the disk only here, so a close can fail although every write
    // succeeded.
    int const closed = std::fclose(std::exchange(file_, nullptr));
    if (closed != 0) return failure(errno);
    finished_ = true;
    return {};
}

} // namespace storvane::http
