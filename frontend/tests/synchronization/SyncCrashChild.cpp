// A process that runs one synchronisation pass and exits: 0 when the pass
// succeeded, 1 with the error on standard error otherwise. The crash test
// kills it at random moments.
//
//   sync_crash_child BASE_URL TOKEN DATABASE_FILE PAGE_SIZE [KILL_POINT]
//
// With a kill point, the pass is followed by a checkpoint that empties the
// log into the file, and the process kills itself at that point of it:
// "write:N" before the N-th page written into the file, "sync" before the
// file is flushed, "truncate" before the log is emptied.

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/Synchronization.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>

using namespace storvane;
namespace net = boost::asio;

namespace {

// A file system that passes everything to the default one, and kills the
// process at the chosen step of a checkpoint once armed. The files are the
// default system's own; only their method tables are swapped for copies
// whose writes, flushes and truncations look at the step first.
class CheckpointKiller {
  public:
    enum class Point { write, sync, truncate };

    static void install(Point point, int nth) {
        point_ = point;
        nth_ = nth;
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "checkpoint-killer";
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, 1);
    }

    static void arm() { armed_ = true; }

  private:
    // The default system gives the database and its log method tables of
    // their own; each gets a copy with the looks.
    struct Methods {
        sqlite3_io_methods const* real;
        sqlite3_io_methods watched;
    };

    static int open(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* out_flags) {
        int rc = real_->xOpen(real_, name, file, flags, out_flags);
        if (rc != SQLITE_OK || file->pMethods == nullptr) return rc;
        std::lock_guard lock(mutex_);
        auto known = std::ranges::find(methods_, file->pMethods, &Methods::real);
        if (known == methods_.end()) {
            auto& added = methods_.emplace_back(Methods{file->pMethods, *file->pMethods});
            added.watched.xWrite = &write;
            added.watched.xSync = &sync;
            added.watched.xTruncate = &truncate;
            added.watched.xClose = &close;
            known = std::prev(methods_.end());
        }
        file->pMethods = &known->watched;
        if (flags & SQLITE_OPEN_MAIN_DB) databases_.insert(file);
        if (flags & SQLITE_OPEN_WAL) logs_.insert(file);
        return rc;
    }

    static sqlite3_io_methods const& real(sqlite3_file* file) {
        std::lock_guard lock(mutex_);
        return *std::ranges::find(methods_, file->pMethods, [](Methods const& m) { return &m.watched; })->real;
    }

    static bool is(std::set<sqlite3_file*> const& files, sqlite3_file* file) {
        std::lock_guard lock(mutex_);
        return files.contains(file);
    }

    static void step(Point point) {
        if (!armed_ || point != point_) return;
        if (point != Point::write || ++writes_ == nth_) ::raise(SIGKILL);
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
    static int write(sqlite3_file* file, void const* data, int amount, sqlite3_int64 offset) {
        if (is(databases_, file)) step(Point::write);
        return real(file).xWrite(file, data, amount, offset);
    }
    static int sync(sqlite3_file* file, int flags) {
        if (is(databases_, file)) step(Point::sync);
        return real(file).xSync(file, flags);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        if (is(logs_, file)) step(Point::truncate);
        return real(file).xTruncate(file, size);
    }

    static inline Point point_ = Point::write;
    static inline int nth_ = 0;
    static inline std::atomic<bool> armed_{false};
    static inline std::atomic<int> writes_{0};
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline std::mutex mutex_;
    static inline std::deque<Methods> methods_; // stays where it is as it grows
    static inline std::set<sqlite3_file*> databases_;
    static inline std::set<sqlite3_file*> logs_;
};

bool install_kill_point(std::string const& point) {
    if (point == "sync") {
        CheckpointKiller::install(CheckpointKiller::Point::sync, 0);
    } else if (point == "truncate") {
        CheckpointKiller::install(CheckpointKiller::Point::truncate, 0);
    } else if (point.starts_with("write:")) {
        CheckpointKiller::install(CheckpointKiller::Point::write, std::stoi(point.substr(6)));
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: sync_crash_child BASE_URL TOKEN DATABASE_FILE PAGE_SIZE [KILL_POINT]\n";
        return 2;
    }
    if (argc == 6 && !install_kill_point(argv[5])) {
        std::cerr << "unknown kill point " << argv[5] << '\n';
        return 2;
    }
    std::string const file = argv[3];
    {
        auto connection = sqlite::Connection::open(file);
        if (!connection || !database::prepare_local_schema(*connection)) {
            std::cerr << "cannot prepare " << file << '\n';
            return 1;
        }
    }

    net::thread_pool workers(2);
    net::io_context io;
    auto work = net::make_work_guard(io);
    std::thread io_thread([&io] { io.run(); });

    auto database = database::Database::open(file, workers.get_executor());
    auto http = http::Client::create(io.get_executor(), http::Timeouts::whole_request(std::chrono::seconds(10)));
    if (!database || !http) {
        std::cerr << "cannot set up the pass\n";
        return 1;
    }
    database::SyncService service{std::move(*http), argv[1], argv[2], std::stoll(argv[4])};
    auto pass = database::synchronize_user_data(*database, database::ProjectionEvents(), std::move(service));
    auto result = net::co_spawn(net::make_strand(io), std::move(pass), net::use_future).get();

    work.reset();
    io_thread.join();
    if (!result) {
        std::cerr << result.error().message << ": " << result.error().cause << '\n';
        return 1;
    }
    if (argc == 6) {
        // The pass's own checkpoints, started in the background, end first:
        // the one that is killed is this one.
        workers.join();
        auto connection = sqlite::Connection::open(file);
        CheckpointKiller::arm();
        if (!connection || !connection->checkpoint(sqlite::Connection::Checkpoint::truncate)) {
            std::cerr << "the checkpoint failed\n";
            return 1;
        }
    }
    return 0;
}
