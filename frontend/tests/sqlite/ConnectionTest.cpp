#include "sqlite/Connection.h"

#include "sqlite/Transaction.h"
#include "support/Expected.h"
#include "support/ProcessLocks.h"
#include "support/TempDirectory.h"

#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace storvane;
using storvane::testing::ok;

namespace {

unsigned permissions(std::filesystem::path const& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("no file " + path.string());
    return status.st_mode & 07777;
}

std::int64_t count_items(sqlite::Connection& connection) {
    auto query = ok(connection.prepare("SELECT count(*) FROM items"));
    EXPECT_TRUE(ok(query.step()));
    return ok(query.column_int64(0));
}

class SqliteConnection : public ::testing::Test {
  protected:
    sqlite::Connection open() { return ok(sqlite::Connection::open(path)); }

    void SetUp() override {
        auto connection = open();
        ok(connection.execute_script("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    }

    storvane::testing::TempDirectory directory;
    std::filesystem::path path = directory.file("store.db");
};

TEST_F(SqliteConnection, CreatesTheFileAndItsLogForTheOwnerOnly) {
    EXPECT_EQ(permissions(path), 0600u);

    // Whatever the process lets others have.
    auto const umask_before = ::umask(0);
    auto connection = open();
    auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "a"));
    ok(transaction.commit());
    ::umask(umask_before);
    EXPECT_EQ(permissions(path.string() + "-wal"), 0600u);
    EXPECT_EQ(permissions(path.string() + "-shm"), 0600u);
}

TEST_F(SqliteConnection, NarrowsAnExistingFileReadableByOthers) {
    auto older = directory.file("older.db");
    std::ofstream{older}.put('\0').flush();
    ::chmod(older.c_str(), 0644);
    ok(sqlite::Connection::open(older));
    EXPECT_EQ(permissions(older), 0600u);
}

TEST_F(SqliteConnection, NarrowsALogLeftReadableByOthers) {
    for (char const* suffix : {"-wal", "-shm"}) {
        auto const companion = path.string() + suffix;
        std::ofstream{companion}.flush();
        ::chmod(companion.c_str(), 0644);
    }
    auto connection = open();
    EXPECT_EQ(permissions(path.string() + "-wal"), 0600u);
    EXPECT_EQ(permissions(path.string() + "-shm"), 0600u);
    EXPECT_EQ(count_items(connection), 0);
}

// On Linux, closing any descriptor of a file drops every lock the process
// holds on it. Another process then takes the file for unused: it resets
// the log's index under the open connections, or checkpoints and deletes
// the log they still write to.
TEST_F(SqliteConnection, OpeningMoreConnectionsKeepsTheLocksOfTheOpenOnes) {
    auto const index = path.string() + "-shm";
    auto first = open();
    EXPECT_EQ(count_items(first), 0);
    ASSERT_GT(storvane::testing::posix_locks_held(::getpid(), path), 0u);
    ASSERT_GT(storvane::testing::posix_locks_held(::getpid(), index), 0u);

    std::vector<sqlite::Connection> more;
    for (int k = 0; k < 3; ++k) {
        more.push_back(open());
        ok(more.back().execute("INSERT INTO items (name) VALUES (?1)", "more"));
        EXPECT_GT(storvane::testing::posix_locks_held(::getpid(), path), 0u) << "after connection " << k + 2;
        EXPECT_GT(storvane::testing::posix_locks_held(::getpid(), index), 0u) << "after connection " << k + 2;
    }
    EXPECT_EQ(count_items(first), 3);
}

TEST_F(SqliteConnection, EveryConnectionWritesAheadAndFlushesAtCheckpointsOnly) {
    for (int k = 0; k < 2; ++k) {
        auto connection = open();
        auto mode = ok(connection.prepare("PRAGMA journal_mode"));
        ASSERT_TRUE(ok(mode.step()));
        EXPECT_EQ(ok(mode.column_text(0)), "wal");
        auto synchronous = ok(connection.prepare("PRAGMA synchronous"));
        ASSERT_TRUE(ok(synchronous.step()));
        EXPECT_EQ(ok(synchronous.column_int64(0)), 1) << "NORMAL";
    }
}

// Under a rollback journal, a writer whose changes outgrow its cache writes
// them into the file before it commits, and locks every reader out.
TEST_F(SqliteConnection, AReaderDoesNotWaitForAWriter) {
    auto writer = open();
    ok(writer.execute("INSERT INTO items (name) VALUES (?1)", "committed"));
    ok(writer.execute_script("PRAGMA cache_size = 2"));
    auto transaction = ok(sqlite::Transaction::begin_immediate(writer));
    for (int k = 0; k < 200; ++k)
        ok(writer.execute("INSERT INTO items (name) VALUES (?1)", std::string(2000, 'x')));

    auto reader = open();
    auto const started = std::chrono::steady_clock::now();
    auto counted = reader.prepare("SELECT count(*) FROM items");
    auto row = counted ? counted->step() : sqlite::Result<bool>(std::unexpected(counted.error()));
    ASSERT_TRUE(row) << row.error().message << " after "
                     << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
                     << " s";
    EXPECT_EQ(ok(counted->column_int64(0)), 1);
}

TEST_F(SqliteConnection, ACheckpointEmptiesTheLogIntoTheFile) {
    auto connection = open();
    auto other = open();
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "kept"));
    auto const log = path.string() + "-wal";
    EXPECT_GT(std::filesystem::file_size(log), 0u);

    ok(connection.checkpoint(sqlite::Connection::Checkpoint::truncate));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    EXPECT_EQ(count_items(other), 1);
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "after"));
    EXPECT_EQ(count_items(other), 2);
}

TEST_F(SqliteConnection, OpeningAFileThatCannotBeCreatedFailsWithItsPath) {
    auto missing = directory.file("no-such-folder") / "store.db";
    auto connection = sqlite::Connection::open(missing);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().code, SQLITE_CANTOPEN);
    EXPECT_NE(connection.error().message.find(missing.string()), std::string::npos)
        << connection.error().message;
}

TEST_F(SqliteConnection, AFileThatIsNoDatabaseFailsAtTheFirstStatement) {
    auto text = directory.file("notes.txt");
    std::ofstream{text} << std::string(4096, 'x');
    auto connection = ok(sqlite::Connection::open(text));
    auto statement = ok(connection.prepare("PRAGMA user_version"));
    auto version = statement.step();
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error().code, SQLITE_NOTADB);
    EXPECT_EQ(version.error().message, "file is not a database");
}

TEST_F(SqliteConnection, AWriterWaitsForAnotherWritersLockInsteadOfFailing) {
    auto holder = open();
    auto other = open();
    std::promise<void> locked;
    std::thread writer([&] {
        auto transaction = ok(sqlite::Transaction::begin_immediate(holder));
        ok(holder.execute("INSERT INTO items (name) VALUES (?1)", "first"));
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ok(transaction.commit());
    });
    locked.get_future().wait();

    auto inserted = other.execute("INSERT INTO items (name) VALUES (?1)", "second");
    writer.join();
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(count_items(other), 2);
}

TEST_F(SqliteConnection, EngineErrorsCarryTheEnginesMessageAndCode) {
    auto connection = open();
    auto missing = connection.prepare("SELECT * FROM nothing_here");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, SQLITE_ERROR);
    EXPECT_EQ(missing.error().message, "no such table: nothing_here");

    ok(connection.execute("INSERT INTO items (id, name) VALUES (?1, ?2)", 1, "a"));
    auto duplicate = connection.execute("INSERT INTO items (id, name) VALUES (?1, ?2)", 1, "b");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(duplicate.error().primary_code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(duplicate.error().message, "UNIQUE constraint failed: items.id");
}

TEST_F(SqliteConnection, PrepareTakesExactlyOneStatement) {
    auto connection = open();
    auto two = connection.prepare("DELETE FROM items; DROP TABLE items");
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().code, SQLITE_MISUSE);
    EXPECT_TRUE(connection.prepare("SELECT 1;  \n"));
    EXPECT_EQ(count_items(connection), 0);
}

TEST_F(SqliteConnection, AFailedScriptRollsBackTheTransactionItBegan) {
    auto connection = open();
    auto script = connection.execute_script("BEGIN;\n"
                                            "INSERT INTO items (name) VALUES ('kept?');\n"
                                            "INSERT INTO nothing_here VALUES (1);\n"
                                            "COMMIT;");
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().message, "no such table: nothing_here");
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(count_items(connection), 0);
    // The write lock is free for others.
    EXPECT_TRUE(open().execute("INSERT INTO items (name) VALUES (?1)", "other"));
}

TEST_F(SqliteConnection, CachedStatementsNestWhenTheSameTextIsInUse) {
    auto connection = open();
    for (char const* name : {"a", "b", "c"})
        ok(connection.execute("INSERT INTO items (name) VALUES (?1)", name));

    constexpr std::string_view select = "SELECT name FROM items ORDER BY id";
    std::string seen;
    auto outer = ok(connection.prepare(select));
    while (ok(outer.step())) {
        seen += ok(outer.column_text(0));
        auto inner = ok(connection.prepare(select));
        while (ok(inner.step()))
            seen += ok(inner.column_text(0));
        seen += '|';
    }
    EXPECT_EQ(seen, "aabc|babc|cabc|");
}

TEST_F(SqliteConnection, AnInterruptStopsStatementsButNotTheRollback) {
    auto connection = open();
    std::atomic<bool> interrupt{false};
    connection.watch_interrupt(&interrupt);
    {
        auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
        ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "undone"));
        interrupt = true;
        auto endless = connection.prepare("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                          "SELECT count(*) FROM n");
        auto stopped = ok(std::move(endless)).step();
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error().code, SQLITE_INTERRUPT);
    }
    EXPECT_FALSE(connection.in_transaction());
    interrupt = false;
    EXPECT_EQ(count_items(connection), 0);
    EXPECT_TRUE(open().execute("INSERT INTO items (name) VALUES (?1)", "other"));
    connection.watch_interrupt(nullptr);
}

} // namespace
