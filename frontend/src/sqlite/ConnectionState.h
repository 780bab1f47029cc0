#pragma once

// Internal to the sqlite folder: what a Connection owns, shared with the
// statements it lends.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace storvane::sqlite::detail {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

struct ConnectionState {
    sqlite3* db = nullptr;

    // Read by the busy handler, on the thread that runs a statement.
    // For the busy time-out rather than giving up at once.
    bool waits_for_locks = true;
    std::chrono::steady_clock::time_point waiting_since;
    // A statement gave up waiting for another connection's lock.
    bool lock_timed_out = false;

    // Read by the progress handler on the thread that runs a statement.
    std::atomic<bool> const* interrupt_flag = nullptr;
    bool uninterruptible = false;

    // Frames in the write-ahead log after the latest commit, once the
    // connection leaves checkpoints to its owner.
    int log_frames = 0;

    // Idle prepared statements by SQL text. Node-based, so the vectors stay
    // where they are while statements are lent.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_statements;
    std::size_t idle_count = 0;

    ConnectionState() = default;
    ConnectionState(ConnectionState const&) = delete;
    ConnectionState& operator=(ConnectionState const&) = delete;
    ~ConnectionState();

    void give_back(std::vector<sqlite3_stmt*>& idle, sqlite3_stmt* statement) noexcept;
};

} // namespace storvane::sqlite::detail
