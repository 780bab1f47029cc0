#pragma once

// The POSIX record locks a process holds on a file, as the kernel lists
// them in /proc/locks: what another process's SQLite sees of a connection.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace storvane::testing {

// How many locks `pid` holds on `file` (matched by inode); 0 when the file
// is missing.
inline std::size_t posix_locks_held(pid_t pid, std::filesystem::path const& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return 0;
    std::ifstream locks("/proc/locks");
    std::size_t held = 0;
    // "1: POSIX  ADVISORY  READ 4242 08:01:1234567 128 128"; a blocked
    // request starts with "->" after the number and holds nothing yet.
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, owner, device_inode;
        fields >> number >> kind;
        if (kind == "->") continue;
        fields >> advisory >> mode >> owner >> device_inode;
        if (kind != "POSIX" || owner != std::to_string(pid)) continue;
        auto const inode = device_inode.substr(device_inode.rfind(':') + 1);
        if (inode == std::to_string(status.st_ino)) ++held;
    }
    return held;
}

} // namespace storvane::testing
