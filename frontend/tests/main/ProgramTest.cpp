// The program as a whole process: a local database that cannot be opened,
// or a folder that another copy of the program holds, ends start-up with
// the error and status 1, without a window.

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "database/LocalSchema.h"
#include "main/FolderLock.h"
#include "sqlite/Connection.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

using namespace storvane::testing;

namespace {

std::vector<std::string> lines_of(std::filesystem::path const& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Starts the program in `directory` without a display (a window would fail
// too, with its own message) and gives its exit status; its error stream
// goes to errors.txt there.
int run_program(TempDirectory const& directory) {
    std::string const command =
        "cd '" + directory.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" +
        directory.path().string() + "' ASAN_OPTIONS=detect_leaks=0 '" STORVANE_PROGRAM_FOR_TESTS "' 2>'" +
        directory.file("errors.txt").string() + "' >/dev/null";
    int const status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string bytes_of(std::filesystem::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Program, ADatabaseThatCannotBeOpenedEndsStartUpWithoutAWindow) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.file("stov-local.db"));
    auto const errors = directory.file("errors.txt");
    EXPECT_EQ(run_program(directory), 1);
    auto const lines = lines_of(errors);
    ASSERT_EQ(lines.size(), 3u) << errors;
    EXPECT_TRUE(lines[0].starts_with("Automatic update check failed: ")) << lines[0];
    EXPECT_EQ(lines[1], "Error: unable to open the local database stov-local.db");
    EXPECT_TRUE(lines[2].starts_with("Caused by: ")) << lines[2];
    EXPECT_TRUE(std::filesystem::is_directory(directory.file("stov-local.db")));
}

// Another process holds the folder (a first copy of the program): a second
// start says so, touches neither the database nor its journal and ends
// with status 1. Once the holder is killed, nothing of its lock is left.
TEST(Program, ASecondCopyInAFolderInUseSaysSoAndTouchesNothing) {
    TempDirectory directory;
    auto const database_file = directory.file("stov-local.db");
    {
        auto connection = storvane::sqlite::Connection::open(database_file);
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->execute_script(storvane::database::LOCAL_SCHEMA_SQL));
        ASSERT_TRUE(connection->execute("INSERT INTO local_session VALUES (1, 't', 'e', 'merchant')"));
    }
    ASSERT_FALSE(std::filesystem::exists(directory.file("stov-local.db-wal")));
    auto const before = bytes_of(database_file);
    auto const written = std::filesystem::last_write_time(database_file);

    auto const lock_file = storvane::main::FolderLock::file_for(database_file);
    // No fork: the holder is the process that the test kills.
    ChildProcess holder({"/usr/bin/flock", "--no-fork", lock_file.string(), "/usr/bin/sleep", "600"});
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (storvane::main::FolderLock::take(database_file)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the holder never took the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    EXPECT_EQ(run_program(directory), 1);
    auto const lines = lines_of(directory.file("errors.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Error: Storvane is already open in this folder; use that window, or close it first");
    EXPECT_EQ(lines[2], "Caused by: another process holds stov-local.db.lock");
    EXPECT_EQ(bytes_of(database_file), before);
    EXPECT_EQ(std::filesystem::last_write_time(database_file), written);
    EXPECT_FALSE(std::filesystem::exists(directory.file("stov-local.db-wal")));
    EXPECT_FALSE(std::filesystem::exists(directory.file("stov-local.db-shm")));

    // A copy that was killed leaves no lock behind: the next start gets
    // past it, to the missing display.
    ASSERT_TRUE(holder.kill());
    EXPECT_NE(run_program(directory), 0);
    for (auto const& line : lines_of(directory.file("errors.txt")))
        EXPECT_EQ(line.find("already open"), std::string::npos) << line;
    EXPECT_TRUE(storvane::main::FolderLock::take(database_file)) << "the started copy left its lock behind";
}

} // namespace
