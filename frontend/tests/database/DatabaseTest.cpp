#include "database/Database.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/Try.h"
#include "sqlite/Transaction.h"
#include "support/CheckpointGate.h"
#include "support/Expected.h"
#include "support/ReaderWait.h"
#include "support/TempDirectory.h"

namespace asio = boost::asio;
using namespace storvane;
using storvane::testing::ok;

namespace {

// An error type of a caller's own, to show that work may return any error
// that can also take the database's.
struct PageError {
    std::string text;
    PageError(std::string text) : text(std::move(text)) {}
    PageError(sqlite::Error const& error) : text(error.message) {}
};

constexpr std::string_view count_items = "SELECT count(*) FROM items";

sqlite::Result<std::int64_t> read_count(sqlite::Connection& connection) {
    auto query = SV_TRY(connection.prepare(count_items));
    SV_TRY(query.step());
    return query.column_int64(0);
}

class DatabaseHandle : public ::testing::Test {
  protected:
    void SetUp() override {
        auto connection = ok(sqlite::Connection::open(path));
        ok(connection.execute_script("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                                     "CREATE TABLE counter (value INTEGER NOT NULL);"
                                     "INSERT INTO counter VALUES (0);"));
    }

    template <class T> T run_on_io(asio::awaitable<T> task) {
        auto result = asio::co_spawn(io, std::move(task), asio::use_future);
        io.restart();
        io.run();
        return result.get();
    }

    storvane::testing::TempDirectory directory;
    std::filesystem::path path = directory.file("stov-local.db");
    asio::thread_pool workers{2};
    asio::io_context io;
    database::Database database = ok(database::Database::open(path, workers.get_executor()));
};

// The same behaviour whether work is run beside other work or as a write.
enum class JobPath { run, write };

class DatabaseJobs : public DatabaseHandle, public ::testing::WithParamInterface<JobPath> {
  protected:
    template <class F>
    boost::asio::awaitable<std::invoke_result_t<F&, sqlite::Connection&>>
    perform(database::Database const& on, F work) {
        return GetParam() == JobPath::write ? on.write(std::move(work)) : on.run(std::move(work));
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, DatabaseJobs, ::testing::Values(JobPath::run, JobPath::write),
                         [](auto const& info) { return info.param == JobPath::write ? "write" : "run"; });

TEST_F(DatabaseHandle, WorkRunsOnAWorkerAndTheCallerResumesOnItsExecutor) {
    auto const caller_thread = std::this_thread::get_id();
    auto task = [&]() -> asio::awaitable<bool> {
        std::thread::id work_thread;
        auto work = [&](sqlite::Connection& connection) -> sqlite::Result<std::int64_t> {
            work_thread = std::this_thread::get_id();
            return connection.execute("INSERT INTO items (name) VALUES (?1)", "from a worker");
        };
        auto inserted = co_await database.run(work);
        EXPECT_EQ(ok(std::move(inserted)), 1);
        EXPECT_NE(work_thread, caller_thread);
        co_return std::this_thread::get_id() == caller_thread;
    };
    EXPECT_TRUE(run_on_io(task()));
}

TEST_F(DatabaseHandle, ErrorsComeBackInTheWorksOwnErrorType) {
    auto task = [&]() -> asio::awaitable<std::expected<int, PageError>> {
        auto work = [](sqlite::Connection& connection) -> std::expected<int, PageError> {
            auto missing = connection.execute("DELETE FROM nothing_here");
            if (!missing) return std::unexpected(PageError(missing.error()));
            return 0;
        };
        co_return co_await database.run(work);
    };
    auto result = run_on_io(task());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "no such table: nothing_here");
}

TEST_P(DatabaseJobs, ManyCallersOnSeveralThreadsWriteWithoutLosingAnUpdate) {
    constexpr int callers = 12;
    constexpr int increments = 8;
    auto increment = [](sqlite::Connection& connection) -> sqlite::Status {
        auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
        auto read = SV_TRY(connection.prepare("SELECT value FROM counter"));
        SV_TRY(read.step());
        auto value = SV_TRY(read.column_int64(0));
        SV_TRY(read.reset());
        SV_TRY(connection.execute("UPDATE counter SET value = ?1", value + 1));
        return transaction.commit();
    };
    std::atomic<int> failures{0};
    auto caller = [&]() -> asio::awaitable<void> {
        for (int k = 0; k < increments; ++k) {
            auto done = co_await perform(database, increment);
            if (!done) ++failures;
        }
    };
    for (int c = 0; c < callers; ++c)
        asio::co_spawn(io, caller, asio::detached);
    std::vector<std::thread> io_threads;
    for (int t = 0; t < 3; ++t)
        io_threads.emplace_back([this] { io.run(); });
    for (auto& thread : io_threads)
        thread.join();

    EXPECT_EQ(failures, 0);
    auto connection = ok(sqlite::Connection::open(path));
    auto read = ok(connection.prepare("SELECT value FROM counter"));
    ASSERT_TRUE(ok(read.step()));
    EXPECT_EQ(ok(read.column_int64(0)), callers * increments);
}

TEST_P(DatabaseJobs, CancellingRunningWorkInterruptsItAndRollsItBack) {
    asio::cancellation_signal cancel;
    auto task = [&]() -> asio::awaitable<sqlite::Result<std::int64_t>> {
        auto work = [&](sqlite::Connection& connection) -> sqlite::Result<std::int64_t> {
            auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
            SV_TRY(connection.execute("INSERT INTO items (name) VALUES (?1)", "never kept"));
            // Running now: cancel from the caller's executor.
            asio::post(io, [&] { cancel.emit(asio::cancellation_type::terminal); });
            auto endless = SV_TRY(connection.prepare(
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n"));
            SV_TRY(endless.step());
            return endless.column_int64(0);
        };
        co_return co_await perform(database, work);
    };
    auto result = asio::co_spawn(io, task(), asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
    io.run();
    auto outcome = result.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, SQLITE_INTERRUPT);

    auto check = [&]() -> asio::awaitable<sqlite::Result<std::int64_t>> {
        auto work = [](sqlite::Connection& connection) -> sqlite::Result<std::int64_t> {
            if (connection.in_transaction())
                return sqlite::fail(SQLITE_MISUSE, "a transaction was left open");
            return read_count(connection);
        };
        co_return co_await database.run(work);
    };
    EXPECT_EQ(ok(run_on_io(check())), 0);
}

TEST_P(DatabaseJobs, CancelledWorkThatHasNotStartedNeverRuns) {
    asio::thread_pool one_worker{1};
    auto single = ok(database::Database::open(path, one_worker.get_executor()));
    std::promise<void> release;
    std::atomic<bool> second_ran{false};

    auto blocker = [&](sqlite::Connection&) -> sqlite::Status {
        release.get_future().wait();
        return {};
    };
    auto second = [&](sqlite::Connection&) -> sqlite::Status {
        second_ran = true;
        return {};
    };
    auto first_task = [&]() -> asio::awaitable<sqlite::Status> {
        co_return co_await perform(single, blocker);
    };
    auto second_task = [&]() -> asio::awaitable<sqlite::Status> {
        co_return co_await perform(single, second);
    };

    asio::cancellation_signal cancel;
    auto first_done = asio::co_spawn(io, first_task(), asio::use_future);
    auto second_done =
        asio::co_spawn(io, second_task(), asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
    io.poll();
    cancel.emit(asio::cancellation_type::terminal);
    // co_spawn hands the signal on through the coroutine's executor: let it
    // arrive before the worker is free to start the second job.
    io.poll();
    release.set_value();
    io.run();

    EXPECT_TRUE(first_done.get());
    auto outcome = second_done.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, SQLITE_INTERRUPT);
    EXPECT_EQ(outcome.error().message, "the database work was cancelled");
    EXPECT_FALSE(second_ran);
}

TEST_P(DatabaseJobs, ATransactionLeftOpenByWorkIsRolledBackBeforeTheConnectionIsReused) {
    auto careless = [](sqlite::Connection& connection) -> sqlite::Status {
        SV_TRY(connection.execute("BEGIN IMMEDIATE"));
        SV_TRY(connection.execute("INSERT INTO items (name) VALUES (?1)", "left open"));
        return {};
    };
    auto task = [&]() -> asio::awaitable<sqlite::Status> { co_return co_await perform(database, careless); };
    ok(run_on_io(task()));

    // The write lock is free and the row is gone.
    auto other = ok(sqlite::Connection::open(path));
    ok(other.execute_script("PRAGMA busy_timeout = 0"));
    EXPECT_TRUE(other.execute("INSERT INTO items (name) VALUES (?1)", "other"));
    EXPECT_EQ(ok(read_count(other)), 1);
}

TEST_P(DatabaseJobs, AnExceptionFromWorkReachesTheCallerAndTheConnectionIsKept) {
    auto throwing = [](sqlite::Connection& connection) -> sqlite::Status {
        (void)connection.execute("BEGIN IMMEDIATE");
        throw std::runtime_error("work failed");
    };
    auto task = [&]() -> asio::awaitable<sqlite::Status> { co_return co_await perform(database, throwing); };
    EXPECT_THROW(run_on_io(task()), std::runtime_error);

    auto check = [&]() -> asio::awaitable<sqlite::Result<std::int64_t>> {
        co_return co_await database.run(read_count);
    };
    EXPECT_EQ(ok(run_on_io(check())), 0);
}

// A small write beside a writer that holds the file, as a read mark beside
// a synchronisation's pages: it waits for its turn without a worker, so a
// read still runs on the pool's other one, and it runs once the holder has
// committed, in the order asked for, without meeting the lock (waiting in
// SQLite for it, each would have failed with "database is locked").
TEST_F(DatabaseHandle, WritesTakeTurnsInTheOrderAskedForAndAWaitingOneHoldsNoWorker) {
    std::promise<void> holding;
    std::promise<void> release;
    auto held = [&](sqlite::Connection& connection) -> sqlite::Status {
        auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
        SV_TRY(connection.execute("INSERT INTO items (name) VALUES (?1)", "held"));
        holding.set_value();
        release.get_future().wait();
        return transaction.commit();
    };
    auto running = asio::make_work_guard(io);
    std::thread io_thread([this] { io.run(); });
    auto first = asio::co_spawn(io, database.write(held), asio::use_future);
    holding.get_future().wait();
    std::vector<std::future<sqlite::Status>> later;
    for (int i = 1; i <= 3; ++i) {
        auto insert = [i](sqlite::Connection& connection) -> sqlite::Status {
            SV_TRY(connection.execute("INSERT INTO items (name) VALUES (?1)", std::to_string(i)));
            return {};
        };
        later.push_back(asio::co_spawn(io, database.write(insert), asio::use_future));
    }
    // The pool has two workers, and the held write has one of them.
    auto beside = asio::co_spawn(io, database.run(read_count), asio::use_future);
    EXPECT_EQ(ok(beside.get()), 0);
    release.set_value();
    EXPECT_TRUE(first.get());
    for (auto& done : later)
        EXPECT_TRUE(done.get());
    running.reset();
    io_thread.join();

    auto connection = ok(sqlite::Connection::open(path));
    auto names =
        ok(connection.prepare("SELECT group_concat(name, ',') FROM (SELECT name FROM items ORDER BY id)"));
    ASSERT_TRUE(ok(names.step()));
    EXPECT_EQ(ok(names.column_text(0)), "held,1,2,3");
}

// Another process holds the write lock past the busy time-out: the writes
// queued behind the one that met it fail with it instead of each waiting
// as long again, and a write asked for afterwards tries the lock anew.
TEST_F(DatabaseHandle, WritesQueuedBehindOneThatMetAnotherProcesssLockFailWithIt) {
    auto holder = ok(sqlite::Connection::open(path));
    ok(holder.execute_script("BEGIN IMMEDIATE"));
    std::atomic<int> ran{0};
    auto insert = [&ran](sqlite::Connection& connection) -> sqlite::Status {
        ++ran;
        SV_TRY(connection.execute("INSERT INTO items (name) VALUES (?1)", "queued"));
        return {};
    };
    // All three are queued before the first one's turn has begun to wait.
    std::vector<std::future<sqlite::Status>> writes;
    for (int i = 0; i < 3; ++i)
        writes.push_back(asio::co_spawn(io, database.write(insert), asio::use_future));
    auto running = asio::make_work_guard(io);
    std::thread io_thread([this] { io.run(); });
    for (auto& write : writes) {
        auto written = write.get();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().primary_code(), SQLITE_BUSY);
        EXPECT_EQ(written.error().message, "database is locked");
    }
    EXPECT_EQ(ran, 1) << "a queued write waited for the lock again";

    ok(holder.execute_script("COMMIT"));
    EXPECT_TRUE(asio::co_spawn(io, database.write(insert), asio::use_future).get());
    running.reset();
    io_thread.join();
    EXPECT_EQ(ok(read_count(holder)), 1);
}

// A sign-out deletes the account's rows while another process reads an
// older state of the file: its rows stay in the log, which cannot be
// emptied then. The log is emptied once the reader has gone, without a
// second call: at the next write, or else on the clock.
TEST(DatabaseLog, ALogThatCouldNotBeEmptiedIsEmptiedOnceTheReaderHasGone) {
    struct Case {
        char const* name;
        bool clock;
        bool write_after;
    };
    for (auto const c : {Case{"on the clock", true, false}, Case{"at the next write", false, true}}) {
        SCOPED_TRACE(c.name);
        storvane::testing::TempDirectory directory;
        auto const path = directory.file("stov-local.db");
        auto const log = path.string() + "-wal";
        ok(ok(sqlite::Connection::open(path)).execute_script("CREATE TABLE items (name TEXT NOT NULL);"));
        asio::thread_pool workers{2};
        asio::io_context io;
        auto database = ok(database::Database::open(path, workers.get_executor(),
                                                    c.clock ? asio::any_io_executor(io.get_executor())
                                                            : asio::any_io_executor()));
        auto running = asio::make_work_guard(io);
        std::thread io_thread([&io] { io.run(); });
        auto write = [&](std::string_view sql) {
            auto work = [sql](sqlite::Connection& connection) -> sqlite::Status {
                SV_TRY(connection.execute(sql));
                return {};
            };
            return asio::co_spawn(io, database.write(work), asio::use_future).get();
        };

        ok(write("INSERT INTO items (name) VALUES ('signed-out account')"));
        auto reader = ok(sqlite::Connection::open(path));
        ok(reader.execute_script("BEGIN"));
        auto read = ok(reader.prepare("SELECT count(*) FROM items"));
        ASSERT_TRUE(ok(read.step()));
        ok(write("DELETE FROM items"));
        auto emptied = asio::co_spawn(io, database.empty_log(), asio::use_future).get();
        ASSERT_FALSE(emptied);
        EXPECT_EQ(emptied.error().primary_code(), SQLITE_BUSY);
        EXPECT_GT(std::filesystem::file_size(log), 0u);

        ok(read.reset());
        ok(reader.execute_script("COMMIT"));
        if (c.write_after) {
            ok(write("INSERT INTO items (name) VALUES ('next account')"));
            EXPECT_EQ(std::filesystem::file_size(log), 0u);
        } else {
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::filesystem::file_size(log) > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(std::filesystem::file_size(log), 0u) << "the log kept the deleted rows";
        }
        // In the program's order: the I/O threads stop, then the workers,
        // whose last jobs post their endings to the I/O context, still there.
        running.reset();
        io.stop();
        io_thread.join();
        workers.join();
    }
}

// The log's length in pages, from the header of its index (the -shm file:
// mxFrame at offset 16, in the machine's byte order), which a checkpoint
// leaves as it is: SQLite refuses a checkpoint of the test's own while the
// handle's may still run.
std::uint32_t log_pages(std::filesystem::path const& path) {
    std::ifstream index(path.string() + "-shm", std::ios::binary);
    index.seekg(16);
    std::uint32_t frames = 0;
    index.read(reinterpret_cast<char*>(&frames), sizeof frames);
    EXPECT_TRUE(index) << "no log index";
    return frames;
}

// About 4,500 pages a write: more than the length at which a checkpoint
// starts, and four of them more than the length at which the writes copy
// the log themselves.
constexpr int rows = 4500;

boost::asio::awaitable<sqlite::Status> write_page_rows(database::Database const& database, int batch) {
    auto fill = [batch](sqlite::Connection& connection) -> sqlite::Status {
        SV_TRY(connection.execute("INSERT INTO items (name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                  "SELECT i + 1 FROM n WHERE i < ?1) SELECT ?2 || zeroblob(3000) FROM n",
                                  rows, std::to_string(batch)));
        return {};
    };
    return database.write(fill);
}

// A file of items and a handle to it, with an I/O thread for the callers.
struct LoggedFile {
    storvane::testing::TempDirectory directory;
    std::filesystem::path path = directory.file("stov-local.db");
    asio::thread_pool workers{2};
    asio::io_context io;
    database::Database database = (ok(ok(sqlite::Connection::open(path))
                                          .execute_script("CREATE TABLE items (id INTEGER PRIMARY KEY, "
                                                          "name TEXT NOT NULL);")),
                                   ok(database::Database::open(path, workers.get_executor())));
    asio::executor_work_guard<asio::io_context::executor_type> running = asio::make_work_guard(io);
    std::thread io_thread{[this] { io.run(); }};

    ~LoggedFile() {
        running.reset();
        if (io_thread.joinable()) io_thread.join();
    }
};

// Writes that keep coming while the log is copied, as a first
// synchronisation's pages do, never let it start over by themselves: each
// checkpoint copies what was there when it began. Once the log is long, the
// writes wait for a checkpoint of their own and the next one starts the log
// from its beginning. Here the background checkpoint is held until the log
// is long past that length.
TEST(DatabaseLog, WritesThatMakeTheLogLongWaitForItToBeCopiedAndThenStartItOver) {
    storvane::testing::CheckpointGate gate;
    LoggedFile file;
    auto& [directory, path, workers, io, database, running, io_thread] = file;
    auto write_pages = [&database](int batch) { return write_page_rows(database, batch); };
    gate.arm();
    EXPECT_TRUE(asio::co_spawn(io, write_pages(1), asio::use_future).get());
    ASSERT_TRUE(gate.wait_until_held()) << "no checkpoint came";
    for (int batch = 2; batch <= 4; ++batch)
        EXPECT_TRUE(asio::co_spawn(io, write_pages(batch), asio::use_future).get());
    // Waits behind the log's copy, which waits for the held checkpoint.
    auto fifth = asio::co_spawn(io, write_pages(5), asio::use_future);
    gate.open();
    EXPECT_TRUE(fifth.get());
    running.reset();
    io_thread.join();

    // The log holds the fifth write alone.
    EXPECT_LT(log_pages(path), 2u * rows);
    auto connection = ok(sqlite::Connection::open(path));
    auto count = ok(connection.prepare("SELECT count(*) FROM items"));
    ASSERT_TRUE(ok(count.step()));
    EXPECT_EQ(ok(count.column_int64(0)), 5 * rows);
}

// A page's loader reads the log when the writes copy it, as one does at
// nearly every page of a first synchronisation: the copy waits for it to
// end, so that the next write starts the log over, and the log is cut back
// on disk instead of keeping the length it grew to.
TEST(DatabaseLog, AReaderOfTheLogDoesNotKeepItFromStartingOver) {
    storvane::testing::ReaderWait reader_wait;
    LoggedFile file;
    auto& [directory, path, workers, io, database, running, io_thread] = file;
    auto reader = ok(sqlite::Connection::open(path));
    for (int batch = 1; batch <= 3; ++batch)
        EXPECT_TRUE(asio::co_spawn(io, write_page_rows(database, batch), asio::use_future).get());
    ok(reader.execute_script("BEGIN"));
    EXPECT_EQ(ok(read_count(reader)), 3 * rows);
    // The fourth makes the log long enough for the writes to copy it, in a
    // turn before the fifth's, which begins once the fourth has returned.
    EXPECT_TRUE(asio::co_spawn(io, write_page_rows(database, 4), asio::use_future).get());
    auto fifth = asio::co_spawn(io, write_page_rows(database, 5), asio::use_future);
    // Ends well within the busy time-out of the copy that waits for it.
    EXPECT_TRUE(reader_wait.wait_until_waiting()) << "no checkpoint waited for the reader";
    ok(reader.execute_script("COMMIT"));
    EXPECT_TRUE(fifth.get());
    running.reset();
    io_thread.join();

    // The log was started over for the fifth write, and cut back to the
    // length at which the writes copy it: 16,000 pages of 4 KiB.
    EXPECT_LE(std::filesystem::file_size(path.string() + "-wal"), 16000u * 4096);
    EXPECT_EQ(ok(read_count(reader)), 5 * rows);
}

TEST(DatabaseOpen, AFileThatCannotBeOpenedIsReportedAtOnce) {
    storvane::testing::TempDirectory directory;
    asio::thread_pool workers{1};
    auto database =
        database::Database::open(directory.file("missing") / "stov-local.db", workers.get_executor());
    ASSERT_FALSE(database);
    EXPECT_EQ(database.error().code, SQLITE_CANTOPEN);
}

} // namespace
