/*
 * Installs an update in steps that depend on each other: find the executable, choose a path beside
 * it, write and flush the new file there, rename it over the old one and start it. Each step
 * returns its failure as a value, and the caller must stop at the first one.
 */
#include "updater/Installation.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace storvane::updater {

namespace {

std::string system_error(int error_number) {
    return std::strerror(error_number);
}

} // namespace

// Call this before replace_executable: once the running file has been renamed over, Linux adds "
// (deleted)" to the text of /proc/self/exe.
std::expected<std::filesystem::path, UpdateError> running_executable(std::filesystem::path const& link) {
    std::error_code ec;
    auto path = std::filesystem::read_symlink(link, ec);
    if (ec) return update_failure(ec.message());
    return path;
}

std::filesystem::path staged_update_path(std::filesystem::path const& executable, std::string_view version) {
    // The same directory keeps the later rename within one file system, which rename needs.
    // Version 1.4.0 gives "Storvane-1.4.0.update".
    return executable.parent_path() / ("Storvane-" + std::string(version) + ".update");
}

std::expected<void, UpdateError> stage_update(std::filesystem::path const& staged, std::string_view bytes,
                                              std::filesystem::path const& executable) {
    auto const failed = [&](int error_number) {
        return update_failure("failed to stage the update at " + staged.string(), system_error(error_number));
    };
    struct stat current {};
    // The mask drops the file type bits: 0100755 becomes 0755. That is also the mode used when the
    // executable cannot be examined.
    mode_t const mode = ::stat(executable.c_str(), &current) == 0 ? (current.st_mode & 07777) : 0755;
    // A file left by an earlier attempt (or put there by someone else) is
    // removed, not written through.
    if (::unlink(staged.c_str()) != 0 && errno != ENOENT) return failed(errno);
    // O_EXCL makes the open fail if something has appeared at the path since the unlink. Until the
    // final mode is set, only the owner has access.
    int const fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return failed(errno);
    std::size_t done = 0;
    int error_number = 0;
    // write may take only a part: if 600 of 1000 bytes go out, the next call starts at 600 with
    // 400 left.
    while (done < bytes.size()) {
        auto const put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in and the loop still ends with a
            // failure.
            error_number = put < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    // fchmod sets the exact mode, whereas the mode given to open is reduced by the umask.
    if (error_number == 0 && ::fchmod(fd, mode) != 0) error_number = errno;
    if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
    // Closed on every path, but its error counts only when nothing failed earlier, so the first
    // cause is the one reported.
    if (::close(fd) != 0 && error_number == 0) error_number = errno;
    if (error_number != 0) {
        ::unlink(staged.c_str());
        return failed(error_number);
    }
    return {};
}

std::expected<void, UpdateError> replace_executable(std::filesystem::path const& staged,
                                                    std::filesystem::path const& executable) {
    if (::rename(staged.c_str(), executable.c_str()) != 0)
        return update_failure("failed to replace the application", system_error(errno));
    return {};
}

std::expected<void, UpdateError> start_executable(std::filesystem::path const& executable) {
    std::string program = executable.string();
    char* arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself and does not report through errno.
    int const error_number = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error_number != 0)
        return update_failure("failed to restart the updated application", system_error(error_number));
    return {};
}

} // namespace storvane::updater
