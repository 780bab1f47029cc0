#pragma once

// Sees a checkpoint wait for a reader of the log. A checkpoint that copies
// the log up to its end, or starts it over, takes the read slots
// exclusively, and a slot that a reader holds turns it away; with a busy
// handler it tries the same slot again after each pause, still holding the
// log's checkpoint lock. That second try is the wait: a checkpoint with no
// busy handler gives the slot up at the first refusal. Watches the
// connections opened while it lives.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "support/WatchedFiles.h"

namespace storvane::testing {

class ReaderWait {
  public:
    ReaderWait() {
        {
            std::lock_guard lock(mutex_);
            waiting_ = false;
            checkpointing_.clear();
        }
        WatchedFiles::install([](sqlite3_io_methods& methods) { methods.xShmLock = &shm_lock; });
    }
    ~ReaderWait() { WatchedFiles::uninstall(); }
    ReaderWait(ReaderWait const&) = delete;
    ReaderWait& operator=(ReaderWait const&) = delete;

    // Waits until a checkpoint waits for a reader; false when none did
    // within `timeout`.
    bool wait_until_waiting(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [] { return waiting_; });
    }

  private:
    // The shared memory's locks: the writer's, the checkpoint's, the
    // recovery's, then one per reader slot (the first, slot 0, is for
    // readers of the file alone).
    static constexpr int checkpoint_lock = 1;
    static constexpr int first_log_reader_lock = 4;

    struct Checkpointing {
        std::optional<std::pair<int, int>> refused; // offset and count of the last refused slots
    };

    static int shm_lock(sqlite3_file* file, int offset, int count, int flags) {
        int const rc = WatchedFiles::real(file).xShmLock(file, offset, count, flags);
        std::lock_guard lock(mutex_);
        bool const exclusive = (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE);
        if (offset == checkpoint_lock) {
            if (exclusive && rc == SQLITE_OK) checkpointing_[file] = {};
            if (flags & SQLITE_SHM_UNLOCK) checkpointing_.erase(file);
            return rc;
        }
        auto holder = checkpointing_.find(file);
        if (holder == checkpointing_.end() || !exclusive || offset < first_log_reader_lock) return rc;
        auto const slots = std::pair(offset, count);
        if (rc == SQLITE_BUSY && holder->second.refused == slots) {
            waiting_ = true;
            changed_.notify_all();
        }
        holder->second.refused = rc == SQLITE_BUSY ? std::optional(slots) : std::nullopt;
        return rc;
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline std::map<sqlite3_file*, Checkpointing> checkpointing_;
    static inline bool waiting_ = false;
};

} // namespace storvane::testing
