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

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <sqlite3.h>

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/Synchronization.h"
#include "support/WatchedFiles.h"

using namespace storvane;
namespace net = boost::asio;

namespace {

// Kills the process at the chosen step of a checkpoint once armed: the
// writes, flushes and truncations of the watched files look at the step
// first.
class CheckpointKiller {
  public:
    enum class Point { write, sync, truncate };

    static void install(Point point, int nth) {
        point_ = point;
        nth_ = nth;
        testing::WatchedFiles::install([](sqlite3_io_methods& methods) {
            methods.xWrite = &write;
            methods.xSync = &sync;
            methods.xTruncate = &truncate;
        });
    }

    static void arm() { armed_ = true; }

  private:
    static void step(Point point) {
        if (!armed_ || point != point_) return;
        if (point != Point::write || ++writes_ == nth_) ::raise(SIGKILL);
    }

    static int write(sqlite3_file* file, void const* data, int amount, sqlite3_int64 offset) {
        if (testing::WatchedFiles::is_database(file)) step(Point::write);
        return testing::WatchedFiles::real(file).xWrite(file, data, amount, offset);
    }
    static int sync(sqlite3_file* file, int flags) {
        if (testing::WatchedFiles::is_database(file)) step(Point::sync);
        return testing::WatchedFiles::real(file).xSync(file, flags);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        if (testing::WatchedFiles::is_log(file)) step(Point::truncate);
        return testing::WatchedFiles::real(file).xTruncate(file, size);
    }

    static inline Point point_ = Point::write;
    static inline int nth_ = 0;
    static inline std::atomic<bool> armed_{false};
    static inline std::atomic<int> writes_{0};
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
    auto http =
        http::Client::create(io.get_executor(), http::Timeouts::whole_request(std::chrono::seconds(10)));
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
