#pragma once

#include <cstdio>
#include <filesystem>
#include <span>

#include "http/Error.h"

namespace storvane::http {

// The file a download streams into. Unless `finish` succeeds, the file is
// removed when this object goes, so a failed or abandoned download never
// leaves a partial file behind.
class DownloadFile {
  public:
    static Result<DownloadFile> create(std::filesystem::path path);

    DownloadFile(DownloadFile&& other) noexcept;
    DownloadFile& operator=(DownloadFile&&) = delete;
    ~DownloadFile();

    Status write(std::span<char const> bytes);
    // Flushes and closes the file, which then stays.
    Status finish();

  private:
    DownloadFile(std::filesystem::path path, std::FILE* file) : path_(std::move(path)), file_(file) {}
    std::unexpected<Error> failure(int error_number) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool finished_ = false;
};

} // namespace storvane::http
