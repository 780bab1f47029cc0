#include "main/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace storvane::main {

std::filesystem::path FolderLock::file_for(std::filesystem::path const& database_file) {
    return database_file.string() + ".lock";
}

std::expected<FolderLock, FolderLock::Refusal> FolderLock::take(std::filesystem::path const& database_file) {
    int const fd =
        ::open(file_for(database_file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return std::unexpected(Refusal{false, std::strerror(errno)});
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int const error = errno;
        ::close(fd);
        return std::unexpected(Refusal{error == EWOULDBLOCK, std::strerror(error)});
    }
    return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace storvane::main
