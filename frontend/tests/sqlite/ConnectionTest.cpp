/*
 * Runs the SQLite connection wrapper against real database files: the rights it gives them, how
 * readers, writers and checkpoints share the write-ahead log, and what errors, scripts, cached
 * statements and interrupts leave behind. The fixture gives each of its tests a new file with an
 * `items` table, and the tests open further connections on the same path to see what another user
 * of the file would see. Files that must be refused are opened in a forked child, which can change
 * its user or its mounts without touching the test process and reports through a pipe.
 */
#include "sqlite/Connection.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sqlite/Transaction.h"
#include "support/Expected.h"
#include "support/ProcessLocks.h"
#include "support/TempDirectory.h"

using namespace storvane;
using storvane::testing::ok;

namespace {

// The mask drops the file type but keeps the set-id and sticky bits, so a result of 0600 also says
// that none of those is set. A missing file throws instead of passing for some mode.
unsigned permissions(std::filesystem::path const& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("no file " + path.string());
    return status.st_mode & 07777;
}

// The query gives one row even for an empty table, so the step must succeed and the count is then
// 0. The statement ends with the call, so a later call sees what other connections have committed
// since.
std::int64_t count_items(sqlite::Connection& connection) {
    auto query = ok(connection.prepare("SELECT count(*) FROM items"));
    EXPECT_TRUE(ok(query.step()));
    return ok(query.column_int64(0));
}

class SqliteConnection : public ::testing::Test {
  protected:
    // Each call makes a separate connection to the same file, which is how a test plays several
    // users of it.
    sqlite::Connection open() { return ok(sqlite::Connection::open(path)); }

    // This connection closes on return. As the last one on the file, it takes the log and its
    // index with it, so a test starts with the main file alone.
    void SetUp() override {
        auto connection = open();
        ok(connection.execute_script("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    }

    // Declared before `path`, whose initializer uses it.
    storvane::testing::TempDirectory directory;
    std::filesystem::path path = directory.file("store.db");
};

TEST_F(SqliteConnection, CreatesTheFileAndItsLogForTheOwnerOnly) {
    EXPECT_EQ(permissions(path), 0600u);

    // Whatever the process lets others have.
    auto const umask_before = ::umask(0);
    // With a umask of 0 nothing is taken from the mode a file is created with, so 0600 below can
    // only be the connection's doing. The committed insert makes sure that the log and its index
    // exist.
    auto connection = open();
    auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "a"));
    ok(transaction.commit());
    ::umask(umask_before);
    // Checked while the connection is open, since the last one to close removes both files.
    EXPECT_EQ(permissions(path.string() + "-wal"), 0600u);
    EXPECT_EQ(permissions(path.string() + "-shm"), 0600u);
}

TEST_F(SqliteConnection, NarrowsAnExistingFileReadableByOthers) {
    auto older = directory.file("older.db");
    // The file exists before the open, so creating files with the right mode is not enough here:
    // the mode of one already there has to change.
    std::ofstream{older}.put('\0').flush();
    ::chmod(older.c_str(), 0644);
    ok(sqlite::Connection::open(older));
    EXPECT_EQ(permissions(older), 0600u);
}

TEST_F(SqliteConnection, NarrowsALogLeftReadableByOthers) {
    for (char const* suffix : {"-wal", "-shm"}) {
        auto const companion = path.string() + suffix;
        // The chmod sets 0644 whatever the umask is, so there is something to narrow for both
        // files.
        std::ofstream{companion}.flush();
        ::chmod(companion.c_str(), 0644);
    }
    // No statement has run when the modes are checked, so opening alone must have narrowed them.
    // The count then shows that the database still reads with these files beside it.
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
    // The read makes the first connection take its locks. The assertions after it make sure there
    // are locks to lose, without which the checks in the loop would prove nothing.
    EXPECT_EQ(count_items(first), 0);
    ASSERT_GT(storvane::testing::posix_locks_held(::getpid(), path), 0u);
    ASSERT_GT(storvane::testing::posix_locks_held(::getpid(), index), 0u);

    std::vector<sqlite::Connection> more;
    for (int k = 0; k < 3; ++k) {
        // Kept in the vector so that none of them closes while the loop runs, and each one writes,
        // so it really uses the log.
        more.push_back(open());
        ok(more.back().execute("INSERT INTO items (name) VALUES (?1)", "more"));
        // The first connection is number 1, so k = 0 reports connection 2.
        EXPECT_GT(storvane::testing::posix_locks_held(::getpid(), path), 0u) << "after connection " << k + 2;
        EXPECT_GT(storvane::testing::posix_locks_held(::getpid(), index), 0u) << "after connection " << k + 2;
    }
    // The first connection sees all three rows, so it still shares one log with the later ones.
    EXPECT_EQ(count_items(first), 3);
}

TEST_F(SqliteConnection, EveryConnectionWritesAheadAndFlushesAtCheckpointsOnly) {
    // Opened twice because the two settings live in different places: the journal mode is stored
    // in the file, while `synchronous` belongs to a connection and has to be set at each open.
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
    // The only committed row, and so the only one the reader may count.
    ok(writer.execute("INSERT INTO items (name) VALUES (?1)", "committed"));
    // Two pages of cache against 200 names of 2000 characters, some 400 kB, so the changes spill
    // to disk long before any commit.
    ok(writer.execute_script("PRAGMA cache_size = 2"));
    auto transaction = ok(sqlite::Transaction::begin_immediate(writer));
    for (int k = 0; k < 200; ++k)
        ok(writer.execute("INSERT INTO items (name) VALUES (?1)", std::string(2000, 'x')));

    auto reader = open();
    auto const started = std::chrono::steady_clock::now();
    auto counted = reader.prepare("SELECT count(*) FROM items");
    // Carries an error from either call into one result, so the assertion can report it together
    // with the time spent waiting. Unwrapping at once would lose that time.
    auto row = counted ? counted->step() : sqlite::Result<bool>(std::unexpected(counted.error()));
    ASSERT_TRUE(row) << row.error().message << " after "
                     << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
                     << " s";
    // The writer's transaction is still open here, so its 200 rows must not show.
    EXPECT_EQ(ok(counted->column_int64(0)), 1);
}

TEST_F(SqliteConnection, ACheckpointEmptiesTheLogIntoTheFile) {
    auto connection = open();
    // A second connection, to show that emptying the log does not upset others that have the file
    // open.
    auto other = open();
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "kept"));
    auto const log = path.string() + "-wal";
    EXPECT_GT(std::filesystem::file_size(log), 0u);

    // Copies the log's content into the main file and then cuts the log to zero length. Neither
    // connection is in the middle of a read, which would keep the log in use.
    ok(connection.checkpoint(sqlite::Connection::Checkpoint::truncate));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    EXPECT_EQ(count_items(other), 1);
    // The log fills again after the cut, and the other connection has to notice the new row there.
    ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "after"));
    EXPECT_EQ(count_items(other), 2);
}

TEST_F(SqliteConnection, OpeningAFileThatCannotBeCreatedFailsWithItsPath) {
    // SQLite creates a missing file but not a missing folder, so the open has to fail.
    auto missing = directory.file("no-such-folder") / "store.db";
    auto connection = sqlite::Connection::open(missing);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().code, SQLITE_CANTOPEN);
    EXPECT_NE(connection.error().message.find(missing.string()), std::string::npos)
        << connection.error().message;
}

// Reads the file raw, up to the default-made iterator that stands for the end. A file that cannot
// be opened gives an empty string.
std::string file_bytes(std::filesystem::path const& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Writes all the text in one call and takes a short write for a failure, as the id maps under
// /proc accept only a single write.
bool write_text(char const* path, std::string const& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool const written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A view of `folder` of this process alone in which it cannot be written:
// a mount namespace of its own (of a user namespace of its own where the
// process may not make one otherwise) with the folder bound read-only.
bool see_read_only(std::filesystem::path const& folder) {
    if (::unshare(CLONE_NEWNS) != 0) {
        // The ids are read before the new user namespace exists, since inside it they have no
        // mapping yet. For user 1000 the map reads "0 1000 1": that one user becomes root inside.
        // Without privileges, the group map can be written only after setgroups has been denied.
        auto const uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + uid + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    // The order matters. Mounts are made private first so that nothing spreads to other
    // namespaces, then the folder is bound onto itself to become a mount of its own, and only then
    // can that mount be made read-only. The chain stops at the first failure.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// The user "nobody", for a test run by root, whom rights do not stop.
constexpr uid_t other_user = 65534;

// What opening `file` both ways told a child process, one line each, once
// `prepare()` has set the child up as the case needs.
std::string opened_in_child(std::filesystem::path const& file, std::function<bool()> const& prepare) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe";
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The child ends through _exit, so it runs no destructors or exit handlers copied from the
        // test process.
        std::string told;
        // The reason comes from errno, so `prepare` must return false directly after the call that
        // failed.
        if (!prepare()) {
            told =
                "the child could not be set up: " + std::error_code(errno, std::generic_category()).message();
        } else {
            // Both ways of opening are tried on the same file, and each adds exactly one line,
            // which the caller's comparison relies on.
            for (auto const opener : {&sqlite::Connection::open, &sqlite::Connection::open_as_found}) {
                auto connection = opener(file);
                told += (connection ? std::string("opened") : connection.error().message) + "\n";
            }
        }
        (void)!::write(ends[1], told.data(), told.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    // Reading ends only when no write end is left open, which is why the parent closes its own
    // first. Otherwise this loop would wait forever.
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return told;
}

// SQLite opens a file it cannot write read-only, and every write would fail
// long after the start: such a file is refused at once, with the reason,
// and nothing of it changes, its rights included.
TEST(SqliteConnectionRefusal, AFileThatCannotBeWrittenIsRefusedWithTheReasonAndLeftAsItIs) {
    struct Case {
        char const* name;
        // Makes what lies at the file's place; the child's set-up.
        std::function<void(std::filesystem::path const&)> make;
        // Runs in the child alone, so giving up root or remounting a folder does not reach the
        // test process or the next case.
        std::function<bool(std::filesystem::path const&)> prepare;
        char const* reason;
    };
    auto const database_file = [](std::filesystem::path const& file, mode_t mode) {
        // The connection is a temporary and closes with this statement. The mode is set
        // afterwards, because opening would narrow it to 0600 again.
        ok(ok(sqlite::Connection::open(file)).execute_script("CREATE TABLE items (name TEXT)"));
        ::chmod(file.c_str(), mode);
    };
    Case const cases[] = {
        {"a directory in its place", [](auto const& file) { std::filesystem::create_directory(file); },
         [](auto const&) { return true; }, "Is a directory"},
        {"a file its owner may only read", [&](auto const& file) { database_file(file, 0444); },
         [](auto const& file) {
             // Root is not stopped by mode bits, so a child run by root becomes another user, who
             // then owns the file and its folder. Groups go before the user, since after setuid
             // the process may no longer change them.
             if (::geteuid() != 0) return true;
             auto const folder = file.parent_path();
             return ::chown(folder.c_str(), other_user, other_user) == 0 &&
                    ::chown(file.c_str(), other_user, other_user) == 0 && ::setgroups(0, nullptr) == 0 &&
                    ::setgid(other_user) == 0 && ::setuid(other_user) == 0;
         },
         "Permission denied"},
        {"a read-only file system", [&](auto const& file) { database_file(file, 0644); },
         [](auto const& file) { return see_read_only(file.parent_path()); }, "Read-only file system"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        storvane::testing::TempDirectory directory;
        auto const file = directory.file("stov-local.db");
        c.make(file);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        // A directory has no bytes to compare, so only its mode and its surroundings are checked.
        auto const bytes = std::filesystem::is_directory(file) ? std::string() : file_bytes(file);

        auto const told = opened_in_child(file, [&] { return c.prepare(file); });
        auto const refusal = "unable to open database file " + file.string() + ": " + c.reason + "\n";
        EXPECT_EQ(told, refusal + refusal);

        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // The file on the read-only mount has mode 0644. It must not have been narrowed to 0600 on
        // the way to the refusal.
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!S_ISDIR(after.st_mode)) {
            // Compared as a plain bool, which keeps the raw bytes of a database out of the failure
            // message.
            EXPECT_TRUE(file_bytes(file) == bytes) << "the file was changed";
        }
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
        // The one entry is the file itself, so leftovers under any other name would show too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
    }
}

TEST_F(SqliteConnection, AFileThatIsNoDatabaseFailsAtTheFirstStatement) {
    auto text = directory.file("notes.txt");
    // Long enough to hold a database header, but made of plain text.
    std::ofstream{text} << std::string(4096, 'x');
    // Opening does not look at the content, and neither does preparing the statement. The file is
    // first read at the step, so callers must expect this error there.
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
    // Tells that the lock is taken. Without it the second insert could run first and meet no lock
    // at all.
    std::promise<void> locked;
    std::thread writer([&] {
        auto transaction = ok(sqlite::Transaction::begin_immediate(holder));
        ok(holder.execute("INSERT INTO items (name) VALUES (?1)", "first"));
        locked.set_value();
        // Keeps the lock long enough for the other connection to run into it and have to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ok(transaction.commit());
    });
    locked.get_future().wait();

    auto inserted = other.execute("INSERT INTO items (name) VALUES (?1)", "second");
    // Joined before the assertion, which returns from the test on failure: destroying a thread
    // that was never joined ends the whole program.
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
    // The code is SQLite's extended one, and the primary code is its low byte: 1555 is 6 * 256 +
    // 19, and 19 is SQLITE_CONSTRAINT.
    auto duplicate = connection.execute("INSERT INTO items (id, name) VALUES (?1, ?2)", 1, "b");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(duplicate.error().primary_code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(duplicate.error().message, "UNIQUE constraint failed: items.id");
}

TEST_F(SqliteConnection, PrepareTakesExactlyOneStatement) {
    auto connection = open();
    // Text with a second statement is refused whole instead of running its first part. A closing
    // semicolon and blanks after one statement are accepted.
    auto two = connection.prepare("DELETE FROM items; DROP TABLE items");
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().code, SQLITE_MISUSE);
    EXPECT_TRUE(connection.prepare("SELECT 1;  \n"));
    // Counting needs the table, so this also shows that the DROP did not run.
    EXPECT_EQ(count_items(connection), 0);
}

TEST_F(SqliteConnection, AFailedScriptRollsBackTheTransactionItBegan) {
    auto connection = open();
    // The third statement fails, so the COMMIT is never reached. Unless the script's own BEGIN
    // were undone, the connection would stay in a transaction and keep the write lock.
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
    // The inner loop asks for the same text while this statement is halfway through its rows, so
    // it must get a statement of its own. The outer row "a" followed by a full inner run gives
    // "aabc|". With a shared statement the inner loop would use up the outer one's rows.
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
        // The recursion has no limit, so this query can end only through the interrupt.
        auto endless = connection.prepare("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                          "SELECT count(*) FROM n");
        auto stopped = ok(std::move(endless)).step();
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error().code, SQLITE_INTERRUPT);
    }
    // The flag was still set when the transaction left its block, so the rollback has to run in
    // spite of it. Otherwise the insert and the write lock would remain.
    EXPECT_FALSE(connection.in_transaction());
    // Cleared first, or the count would be interrupted as well.
    interrupt = false;
    EXPECT_EQ(count_items(connection), 0);
    EXPECT_TRUE(open().execute("INSERT INTO items (name) VALUES (?1)", "other"));
    // The flag is declared after the connection and so is destroyed before it. The connection must
    // let go of the pointer while the flag still exists.
    connection.watch_interrupt(nullptr);
}

} // namespace
