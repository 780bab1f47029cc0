// The start-up steps before the window: the update check's one line on the
// error stream, an installed update that ends start-up, and the local
// database opened and brought to the current layout by its stored version.

#include "main/Startup.h"

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "database/LocalSchema.h"
#include "support/Expected.h"
#include "support/SqlRows.h"
#include "support/TempDirectory.h"
#include "support/TrustedTlsService.h"
#include "updater/Digest.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;

// Calls the start-up steps with settings that point to a TLS service on this machine and to a
// temporary folder, then inspects the error stream and the files left behind. The outcome is a
// prepared start, an empty value when an update was installed, or an error with a description. The
// update check comes first, before the folder's lock and the database. The service is registered
// as a global environment, which gtest owns and sets up before the first test. All tests share it,
// so each one's SetUp puts its state back.
[[maybe_unused]] static auto* const trust = ::testing::AddGlobalTestEnvironment(new TrustedTlsService);

namespace {

constexpr char const* manifest_path = "/api/v3/app/releases/windows/latest";

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto built = main::AsyncRuntime::build();
        ASSERT_TRUE(built) << built.error();
        runtime = std::move(*built);
        // The service outlives the single test, so a fault or a newer release set by an earlier
        // one would still be in force here.
        TrustedTlsService::service().clear_faults();
        // The same version as the installed one in settings, so the check finds nothing to install
        // and start-up goes on to the database.
        TrustedTlsService::service().set_release(R"({"version":"0.1.0","download_url":"","sha256":""})");
    }

    // The executable to be replaced is a path in the temporary folder, so an installed update
    // never touches the test program itself. No file is there until a test writes one.
    main::StartupSettings settings() const {
        main::StartupSettings with;
        with.update = {TrustedTlsService::url(manifest_path), "0.1.0",
                       http::Timeouts::connect_and_whole(10s, 30s), 512ull * 1024 * 1024,
                       directory.file("storvane")};
        with.database_file = database_file;
        return with;
    }

    // Runs the steps; what they wrote on the error stream goes to `errors`.
    std::expected<std::optional<main::PreparedStart>, main::StartupError>
    prepare(main::StartupSettings const& with) {
        // Emptied before each run, so that after several calls in one test the stream holds only
        // what the last one wrote.
        errors.str("");
        return main::prepare_startup(*runtime, with, errors);
    }

    // A file of the current layout with a stored session, then stamped `version`.
    void make_database(std::int64_t version) {
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute_script(database::LOCAL_SCHEMA_SQL));
        ok(connection.execute("INSERT INTO local_session VALUES (1, 't', 'e', 'merchant')"));
        ok(connection.execute_script("PRAGMA user_version = " + std::to_string(version)));
    }

    std::int64_t version() const { return sql_count(database_file, "PRAGMA user_version"); }

    TempDirectory directory;
    // Initialised from directory, which therefore has to be declared above it. Members are
    // destroyed in reverse order, so the folder also outlasts the runtime.
    std::filesystem::path database_file = directory.file("stov-local.db");
    std::unique_ptr<main::AsyncRuntime> runtime;
    std::ostringstream errors;
};

TEST_F(StartupTest, AFirstStartMakesTheDatabaseAndAFailedCheckIsOneLine) {
    auto with = settings();
    // Nothing is expected to listen on port 1, so the check fails at the connection. That must
    // cost one line on the error stream and not the start.
    with.update.manifest_url = "https://localhost:1/api/v3/app/releases/windows/latest";
    auto prepared = prepare(with);
    ASSERT_TRUE(prepared) << prepared.error().description();
    // The first check was for an error; this one is for the empty value that would mean an
    // installed update.
    ASSERT_TRUE(*prepared);
    auto const line = errors.str();
    EXPECT_TRUE(
        line.starts_with("Automatic update check failed: failed to check the current Windows release: "))
        << line;
    EXPECT_EQ(std::ranges::count(line, '\n'), 1) << line;
    EXPECT_TRUE(line.ends_with("\n"));

    EXPECT_EQ(version(), 22);
    // A new file already has one row in slot 1 of each progress table, at 0, so a first
    // synchronisation has a position to start from.
    EXPECT_EQ(sql_rows(database_file, "SELECT slot, last_inbox_id FROM message_sync_progress"),
              (std::vector<SqlRow>{{"1", "0"}}));
    EXPECT_EQ(sql_rows(database_file, "SELECT slot, last_revision FROM product_category_sync_progress"),
              (std::vector<SqlRow>{{"1", "0"}}));
    EXPECT_EQ(sql_count(database_file, "SELECT COUNT(*) FROM local_session"), 0);
}

TEST_F(StartupTest, TheStoredVersionDecidesWhetherTheLayoutIsReset) {
    struct Case {
        std::int64_t stored;
        bool reset;
    };
    // Anything below 22 is reset: 21 comes out as 22 with the session gone. 22 and 23 are kept
    // with their session, and 23 keeps its number, so a file of a later layout is not thrown away.
    // 0 is what SQLite reports for a file that was never stamped.
    for (auto const c : {Case{21, true}, Case{-3, true}, Case{0, true}, Case{22, false}, Case{23, false}}) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(database_file);
        make_database(c.stored);
        // Lives for one round only: its end releases the folder's lock, which the next round has
        // to take again.
        auto prepared = prepare(settings());
        ASSERT_TRUE(prepared) << prepared.error().description();
        EXPECT_EQ(errors.str(), "") << "a current release prints nothing";
        EXPECT_EQ(version(), c.reset ? 22 : c.stored);
        EXPECT_EQ(sql_count(database_file, "SELECT COUNT(*) FROM local_session"), c.reset ? 0 : 1);
    }
}

TEST_F(StartupTest, AFileThatIsNoDatabaseEndsStartUpWithTheEnginesError) {
    std::ofstream(database_file) << std::string(4096, 'x');
    auto prepared = prepare(settings());
    ASSERT_FALSE(prepared);
    auto const description = prepared.error().description();
    // SQLite may open such a file without complaint and notice only at the first read, so the
    // check leaves open which step the message names.
    EXPECT_TRUE(description.starts_with("Error: unable to ")) << description;
    EXPECT_NE(description.find(database_file.string() + "\nCaused by: file is not a database\n"),
              std::string::npos)
        << description;
    EXPECT_EQ(std::filesystem::file_size(database_file), 4096u) << "the file is left as it was";
}

// The opposite of a refusal: a file that is accepted, here one of the
// current layout that another tool left readable by others and without
// its log, is taken on.
TEST_F(StartupTest, AnAcceptedFileIsMadeOwnerOnlyAndWritesAhead) {
    make_database(22);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_file.c_str(), &db), SQLITE_OK);
    // The choice between write-ahead and a rollback journal is stored in the file itself, so this
    // lasts after the connection is closed and is what the start finds.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ::chmod(database_file.c_str(), 0644);

    auto prepared = prepare(settings());
    ASSERT_TRUE(prepared) << prepared.error().description();
    struct stat status {};
    ASSERT_EQ(::stat(database_file.c_str(), &status), 0);
    // The mask drops the bits for the file type and keeps the nine permission bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(sql_value(database_file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sql_count(database_file, "SELECT COUNT(*) FROM local_session"), 1);
}

// A file the program refuses is not its own: neither its rights nor its
// journal are changed, and no log is left beside it.
TEST_F(StartupTest, ARefusedFileKeepsItsRightsAndItsJournal) {
    struct Case {
        char const* name;
        std::function<void()> make;
        char const* cause;
    };
    // Returns nothing, because the fatal assertions inside it require that.
    auto const sqlite_file = [this](char const* script) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    Case const cases[] = {
        {"no database", [this] { std::ofstream(database_file) << std::string(4096, 'x'); },
         "file is not a database"},
        // The reset cannot drop what it takes for a table of an earlier layout.
        {"another program's file whose reset fails",
         [&] {
             // The new file has version 0, so a reset is tried, and SQLite refuses to drop a view
             // with DROP TABLE. The reset therefore fails after the file has already been
             // recognised as a database.
             sqlite_file("CREATE TABLE notes (text TEXT); CREATE VIEW local_session AS SELECT * FROM notes;");
         },
         "use DROP VIEW to delete view local_session"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The side files of the case before are removed too; a log left over from it would spoil
        // both the next start and the check that none exists.
        for (char const* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(database_file.string() + suffix);
        c.make();
        ::chmod(database_file.c_str(), 0644);
        std::ifstream before_file(database_file, std::ios::binary);
        std::string const before{std::istreambuf_iterator<char>(before_file), {}};

        auto prepared = prepare(settings());
        ASSERT_FALSE(prepared);
        EXPECT_NE(prepared.error().description().find(c.cause), std::string::npos)
            << prepared.error().description();
        struct stat status {};
        ASSERT_EQ(::stat(database_file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u);
        std::ifstream after_file(database_file, std::ios::binary);
        std::string const after{std::istreambuf_iterator<char>(after_file), {}};
        // The header's two version bytes say whether the file writes ahead.
        EXPECT_TRUE(after == before) << "the refused file was changed";
        EXPECT_FALSE(std::filesystem::exists(database_file.string() + "-wal"));
    }
}

TEST_F(StartupTest, AnInstalledUpdateEndsStartUpBeforeTheDatabase) {
    std::ifstream payload_file(STORVANE_UPDATE_PAYLOAD, std::ios::binary);
    std::string const payload{std::istreambuf_iterator<char>(payload_file), {}};
    auto& service = TrustedTlsService::service();
    service.set_download("storvane", payload);
    // The digest is computed from the very bytes offered for download, so it matches, and 0.2.0 is
    // newer than the installed 0.1.0.
    service.set_release(R"({"version":"0.2.0","download_url":")" +
                        TrustedTlsService::url("/downloads/storvane") + R"(","sha256":")" +
                        updater::sha256_hex(payload) + R"("})");
    auto with = settings();
    std::ofstream(with.update.executable) << "old";
    ::chmod(with.update.executable.c_str(), 0755);
    auto prepared = prepare(with);
    ASSERT_TRUE(prepared) << prepared.error().description();
    // No error, but an empty value: start-up is over because the update was installed.
    EXPECT_FALSE(*prepared);
    EXPECT_EQ(errors.str(), "");
    EXPECT_FALSE(std::filesystem::exists(database_file));
    EXPECT_FALSE(std::filesystem::exists(main::FolderLock::file_for(database_file)))
        << "the version it started locks the folder";
}

TEST_F(StartupTest, APreparedStartHoldsItsFolderUntilItEnds) {
    auto first = prepare(settings());
    // The result is kept in a variable because the prepared start holds the lock for as long as it
    // lives. The second call is refused even though it comes from the same process.
    ASSERT_TRUE(first && *first) << first.error().description();
    auto second = prepare(settings());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().description(),
              "Error: Storvane is already open in this folder; use that window, or close it first\n"
              "Caused by: another process holds " +
                  main::FolderLock::file_for(database_file).string() + "\n");
    // Assigning an error destroys the prepared start inside, and the lock is released with it.
    first = std::unexpected(main::StartupError{});
    auto third = prepare(settings());
    EXPECT_TRUE(third && *third) << "the lock went with the start that held it";
}

} // namespace
