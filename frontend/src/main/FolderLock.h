#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace storvane::main {

// Keeps a second copy of the program out of the folder of the local
// database while this one runs: two copies would each clear and rewrite
// the one file under the other's feet. The lock is an flock on a file of
// its own beside the database, never on the database or its journal
// (closing any descriptor of those drops SQLite's own locks); the system
// lets it go with the process, however the process ends.
class FolderLock {
  public:
    struct Refusal {
        // Another process holds the lock; else the file could not be
        // opened or locked, for `cause`.
        bool in_use = false;
        std::string cause;
    };

    // "<database_file>.lock", the file locked.
    static std::filesystem::path file_for(std::filesystem::path const& database_file);

    // Takes the lock, creating the file when it is missing. Fails at once,
    // without waiting, when another process holds it.
    static std::expected<FolderLock, Refusal> take(std::filesystem::path const& database_file);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace storvane::main
