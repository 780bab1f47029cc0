#pragma once

// A file system that passes everything to SQLite's default one while a
// test looks at the files opened through it: each file's method table is
// swapped for a copy in which the test's functions take the calls they
// want, and pass them on through real(). Files opened through it may be
// closed after it has stopped being the default. One per process.

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include <sqlite3.h>

namespace storvane::testing {

class WatchedFiles {
  public:
    // Makes it the default file system; `watch` changes each copied table.
    static void install(void (*watch)(sqlite3_io_methods&)) {
        std::lock_guard lock(mutex_);
        if (real_ == nullptr) {
            real_ = sqlite3_vfs_find(nullptr);
            vfs_ = *real_;
            vfs_.zName = "watched-files";
            vfs_.xOpen = &open;
        }
        watch_ = watch;
        sqlite3_vfs_register(&vfs_, 1);
    }

    // Gives the default back to the one it passes everything to.
    static void uninstall() {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }

    static sqlite3_io_methods const& real(sqlite3_file* file) {
        std::lock_guard lock(mutex_);
        auto const watched = [](Methods const& m) { return &m.watched; };
        return *std::ranges::find(methods_, file->pMethods, watched)->real;
    }

    static bool is_database(sqlite3_file* file) {
        std::lock_guard lock(mutex_);
        return databases_.contains(file);
    }
    static bool is_log(sqlite3_file* file) {
        std::lock_guard lock(mutex_);
        return logs_.contains(file);
    }

  private:
    // The default file system gives files method tables of their own; each
    // gets one copy for each watch installed in the process's life.
    struct Methods {
        sqlite3_io_methods const* real;
        void (*watch)(sqlite3_io_methods&);
        sqlite3_io_methods watched;
    };

    static int open(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* out_flags) {
        int rc = real_->xOpen(real_, name, file, flags, out_flags);
        if (rc != SQLITE_OK || file->pMethods == nullptr) return rc;
        std::lock_guard lock(mutex_);
        auto known = std::ranges::find_if(
            methods_, [&](Methods const& m) { return m.real == file->pMethods && m.watch == watch_; });
        if (known == methods_.end()) {
            auto& added = methods_.emplace_back(Methods{file->pMethods, watch_, *file->pMethods});
            watch_(added.watched);
            added.watched.xClose = &close;
            known = std::prev(methods_.end());
        }
        file->pMethods = &known->watched;
        if (flags & SQLITE_OPEN_MAIN_DB) databases_.insert(file);
        if (flags & SQLITE_OPEN_WAL) logs_.insert(file);
        return rc;
    }

    static int close(sqlite3_file* file) {
        auto const& methods = real(file);
        {
            std::lock_guard lock(mutex_);
            databases_.erase(file);
            logs_.erase(file);
        }
        return methods.xClose(file);
    }

    static inline std::mutex mutex_;
    static inline void (*watch_)(sqlite3_io_methods&) = nullptr;
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline std::deque<Methods> methods_; // stays where it is as it grows
    static inline std::set<sqlite3_file*> databases_;
    static inline std::set<sqlite3_file*> logs_;
};

} // namespace storvane::testing
