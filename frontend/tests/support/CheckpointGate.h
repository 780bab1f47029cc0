#pragma once

// Holds a checkpoint half-way, however long the test needs. Under
// write-ahead logging only a checkpoint writes into the database file
// itself: once armed, the first such write waits until the gate opens, and
// the checkpoint keeps the log's checkpoint lock meanwhile. Watches the
// connections opened while the gate lives.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/WatchedFiles.h"

namespace storvane::testing {

class CheckpointGate {
  public:
    CheckpointGate() {
        WatchedFiles::install([](sqlite3_io_methods& methods) { methods.xWrite = &write; });
    }
    ~CheckpointGate() {
        open();
        WatchedFiles::uninstall();
    }
    CheckpointGate(CheckpointGate const&) = delete;
    CheckpointGate& operator=(CheckpointGate const&) = delete;

    // Holds the next write into a database file.
    void arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
        held_ = false;
        opened_ = false;
    }

    // Waits until a write is held; false when none came within `timeout`.
    bool wait_until_held(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [] { return held_; });
    }

    // Lets the held write go, and every later one.
    void open() {
        std::lock_guard lock(mutex_);
        armed_ = false;
        opened_ = true;
        changed_.notify_all();
    }

  private:
    static int write(sqlite3_file* file, void const* data, int amount, sqlite3_int64 offset) {
        if (WatchedFiles::is_database(file)) {
            std::unique_lock lock(mutex_);
            if (armed_) {
                armed_ = false;
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [] { return opened_; });
            }
        }
        return WatchedFiles::real(file).xWrite(file, data, amount, offset);
    }

    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline bool armed_ = false;
    static inline bool held_ = false;
    static inline bool opened_ = false;
};

} // namespace storvane::testing
