/*
 * Reads, creates and wipes the session key, and works out where its file lies. Reading goes
 * through one routine that sorts each failure as missing, damaged or unusable, and the public
 * methods differ in what they make of that kind: an error, no key, or a new key written in its
 * place. A new key is written in full to a temporary file and only then gets its final name. Key
 * bytes live inside SessionKey objects, which wipe them on destruction and when moved from.
 */
#include "auth/SessionKey.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storvane::auth {

namespace {

std::unexpected<VaultError> failure(std::string what, std::filesystem::path const& file, int error_number) {
    return std::unexpected(VaultError{what + " " + file.string() + ": " + std::strerror(error_number)});
}

std::unexpected<VaultError> failure(std::string what, std::filesystem::path const& file) {
    return std::unexpected(VaultError{what + " " + file.string()});
}

// A descriptor closed when it goes.
struct FileHandle {
    // -1, which a failed open also gives, means there is nothing to close.
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// Repeats `step(done)`, a read or a write of what is left, until `size`
// bytes have moved; false at an end of file or an error (errno set).
template <class Step> bool move_all(std::size_t size, Step step) {
    // `step` gets the count already moved and returns what it moved now. For 32 bytes, if the
    // first read gives 20, `step(20)` asks for the remaining 12.
    std::size_t done = 0;
    while (done < size) {
        auto const moved = step(done);
        // A signal interrupted the call before anything moved, so the same offset is tried again.
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

bool read_exactly(int fd, unsigned char* out, std::size_t size) {
    return move_all(size, [&](std::size_t done) { return ::read(fd, out + done, size - done); });
}

bool write_all(int fd, unsigned char const* bytes, std::size_t size) {
    return move_all(size, [&](std::size_t done) { return ::write(fd, bytes + done, size - done); });
}

// Missing and damaged keys are replaced by a new one; a key file that is
// there but cannot be read, or is not this user's, is left alone.
enum class KeyProblem { missing, damaged, unusable };

struct ReadFailure {
    VaultError error;
    // Unusable is the default, so a failure that names no kind never leads to the file being
    // replaced.
    KeyProblem problem = KeyProblem::unusable;
};

// `out` must have room for `SessionKey::size` bytes. The checks use the open descriptor, not the
// path, so the file checked is the file read.
std::expected<void, ReadFailure> read_key_file(std::filesystem::path const& file, unsigned char* out) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, which then
    // counts as unusable. Links among the parent folders are still followed.
    FileHandle handle{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (handle.fd < 0) {
        // Saved first, because building the message could change errno before it is compared with
        // ENOENT.
        int const error_number = errno;
        return std::unexpected(
            ReadFailure{failure("unable to read the session key", file, error_number).error(),
                        error_number == ENOENT ? KeyProblem::missing : KeyProblem::unusable});
    }
    struct stat info {};
    if (::fstat(handle.fd, &info) != 0)
        return std::unexpected(ReadFailure{failure("unable to read the session key", file, errno).error()});
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return std::unexpected(
            ReadFailure{failure("the session key is not a file of this user:", file).error()});
    // A key that others could read no longer protects anything from them;
    // narrow it at least for the future.
    if ((info.st_mode & 077) != 0 && ::fchmod(handle.fd, 0600) != 0)
        return std::unexpected(
            ReadFailure{failure("unable to restrict the session key", file, errno).error()});
    // The size must match exactly: a file of 31 or 33 bytes is damaged, and a longer one is not
    // cut down to its first 32.
    if (info.st_size != static_cast<off_t>(SessionKey::size) ||
        !read_exactly(handle.fd, out, SessionKey::size))
        return std::unexpected(
            ReadFailure{failure("the session key is damaged:", file).error(), KeyProblem::damaged});
    return {};
}

// The key's folder, made for this user alone when it is missing.
std::expected<void, VaultError> make_key_folder(std::filesystem::path const& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return {};
    // An error here is not checked, since the mkdir below then fails and reports it. Only the last
    // folder gets mode 0700 from this code.
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failure("unable to create the folder of the session key", folder, errno);
    return {};
}

// Writes a fresh key into a new file beside `file` and puts it in place:
// linked only when no key exists yet (so that two processes starting at
// once agree on one key), renamed over a damaged one.
std::expected<void, VaultError> write_new_key(std::filesystem::path const& file, unsigned char const* key,
                                              bool replace) {
    if (auto made = make_key_folder(file.parent_path()); !made) return made;
    // The temporary file has to be in the same folder, because link and rename do not work across
    // file systems.
    std::string pattern = file.string() + ".XXXXXX";
    // mkostemp writes the name it chose over the X's, so it needs a writable buffer ending in a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileHandle handle{::mkostemp(name.data(), O_CLOEXEC)};
    if (handle.fd < 0) return failure("unable to create the session key", file, errno);
    std::filesystem::path const temporary(name.data());
    // The error number arrives by value, so the unlink cannot change what is reported.
    auto const abandon = [&](int error_number) {
        ::unlink(temporary.c_str());
        return failure("unable to write the session key", file, error_number);
    };
    if (::fchmod(handle.fd, 0600) != 0) return abandon(errno);
    // The bytes are flushed before the file gets its final name, so that a crash does not leave
    // that name on an unwritten key.
    if (!write_all(handle.fd, key, SessionKey::size) || ::fsync(handle.fd) != 0) return abandon(errno);
    if (replace) {
        if (::rename(temporary.c_str(), file.c_str()) != 0) return abandon(errno);
        return {};
    }
    // Unlike rename, link fails with EEXIST when the name is taken, so it never overwrites another
    // process's key.
    int const linked = ::link(temporary.c_str(), file.c_str());
    int const error_number = errno;
    ::unlink(temporary.c_str());
    // EEXIST counts as success although `key` was not kept, so the caller must read the file
    // again.
    if (linked != 0 && error_number != EEXIST)
        return failure("unable to write the session key", file, error_number);
    return {};
}

} // namespace

// The source is left all zero, so a move does not leave a second copy of the key behind.
SessionKey::SessionKey(SessionKey&& other) noexcept : bytes_(other.bytes_) {
    OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
}

SessionKey::~SessionKey() {
    // A plain memset before the end of an object's life may be optimised away; this call is not.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

VaultResult<SessionKey> SessionKey::read(std::filesystem::path const& file) {
    if (file.empty()) return std::unexpected(VaultError{"there is no folder for the session key"});
    SessionKey key;
    if (auto got = read_key_file(file, key.bytes_.data()); !got)
        return std::unexpected(std::move(got.error().error));
    return key;
}

// If two processes find no file, both generate a key, but only the first link succeeds; the other
// meets EEXIST, and both return the first one's key.
VaultResult<SessionKey> SessionKey::read_or_create(std::filesystem::path const& file) {
    if (file.empty()) return std::unexpected(VaultError{"there is no folder for the session key"});
    SessionKey key;
    auto got = read_key_file(file, key.bytes_.data());
    if (got) return key;
    if (got.error().problem == KeyProblem::unusable) return std::unexpected(std::move(got.error().error));
    bool const damaged = got.error().problem == KeyProblem::damaged;
    auto fresh = generate();
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    if (auto written = write_new_key(file, fresh->data(), damaged); !written)
        return std::unexpected(std::move(written.error()));
    // Another process may have linked its key first: use whatever is in place.
    return read(file);
}

VaultResult<std::optional<SessionKey>> SessionKey::find_in_file(std::filesystem::path const& file) {
    // No path counts as no key here, whereas `read` and `read_or_create` fail on it.
    if (file.empty()) return std::nullopt;
    SessionKey key;
    auto got = read_key_file(file, key.bytes_.data());
    if (got) return std::optional<SessionKey>(std::move(key));
    if (got.error().problem == KeyProblem::unusable) return std::unexpected(std::move(got.error().error));
    return std::nullopt;
}

VaultResult<std::optional<SessionKey>> SessionKey::find_in_store(SecretStore& store) {
    SessionKey key;
    auto found = store.find_session_key(key.bytes_);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::nullopt;
    return std::optional<SessionKey>(std::move(key));
}

VaultResult<SessionKey> SessionKey::generate() {
    SessionKey key;
    // Only 1 means success; other results must not let the buffer pass as a key.
    if (RAND_bytes(key.bytes_.data(), static_cast<int>(key.bytes_.size())) != 1)
        return std::unexpected(VaultError{"unable to make a session key: the random source failed"});
    return key;
}

std::filesystem::path default_session_key_file() {
    std::filesystem::path data_home;
    // A relative or empty XDG_DATA_HOME is ignored, as if it were unset.
    if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
        data_home = xdg;
    } else {
        std::filesystem::path home;
        if (char const* env_home = std::getenv("HOME"); env_home && *env_home) {
            home = env_home;
        } else {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            // The call can return 0 and still find no entry, hence the check of `found`. The
            // entry's strings lie in `buffer`, so the path is copied before that goes.
            if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                home = found->pw_dir;
        }
        if (home.empty() || !home.is_absolute()) return {};
        data_home = home / ".local" / "share";
    }
    // With XDG_DATA_HOME unset and HOME as /home/user, this gives
    // /home/user/.local/share/storvane/session.key.
    return data_home / "storvane" / "session.key";
}

} // namespace storvane::auth
