// The program as a whole process: a local database that cannot be opened
// ends start-up with the error and status 1, without a window.

#include "support/TempDirectory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace storvane::testing;

namespace {

std::vector<std::string> lines_of(std::filesystem::path const& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Program, ADatabaseThatCannotBeOpenedEndsStartUpWithoutAWindow) {
    TempDirectory directory;
    std::filesystem::create_directory(directory.file("stov-local.db"));
    auto const errors = directory.file("errors.txt");
    // Without a display a window would fail too, with its own message.
    std::string const command =
        "cd '" + directory.path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" +
        directory.path().string() + "' ASAN_OPTIONS=detect_leaks=0 '" STORVANE_PROGRAM_FOR_TESTS "' 2>'" +
        errors.string() + "' >/dev/null";
    int const status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    auto const lines = lines_of(errors);
    ASSERT_EQ(lines.size(), 3u) << errors;
    EXPECT_TRUE(lines[0].starts_with("Automatic update check failed: ")) << lines[0];
    EXPECT_EQ(lines[1], "Error: unable to open the local database stov-local.db");
    EXPECT_TRUE(lines[2].starts_with("Caused by: ")) << lines[2];
    EXPECT_TRUE(std::filesystem::is_directory(directory.file("stov-local.db")));
}

} // namespace
