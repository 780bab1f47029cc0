// The files a host serves for its page, and nothing else.

#include "page/PageFiles.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storvane::page;

namespace {

// Checks which request paths map to a page file, what the page and script texts contain, and how
// files are read from an asset directory. The path and text checks touch no disk. The reading
// tests each build a temporary directory named after the process id, and clear it before and after
// use. The last one puts a named pipe in place of the font and reads it on a second thread, so
// that the open descriptor can be inspected in the middle of the read.
TEST(PageFiles, OnlyThePageItsScriptTheStylesheetAndTheFontsHaveAnAddress) {
    struct Case {
        char const* path;
        std::optional<PageFile> file;
    };
    for (auto c : {Case{"/", PageFile::page},
                   Case{"/index.html", PageFile::page},
                   Case{"/host.js", PageFile::script},
                   Case{"/app.css", PageFile::stylesheet},
                   Case{"/inter.woff2", PageFile::font},
                   Case{"/../inter.woff2", std::nullopt},
                   Case{"/fonts/inter.woff2", std::nullopt},
                   Case{"/inter.woff", std::nullopt},
                   Case{"/noto-sans-jp-kana.woff2", PageFile::kana_font},
                   Case{"/../noto-sans-jp-kana.woff2", std::nullopt},
                   Case{"noto-sans-jp-kana.woff2", std::nullopt},
                   Case{"", std::nullopt},
                   Case{"app.css", std::nullopt},
                   Case{"//app.css", std::nullopt},
                   Case{"/../app.css", std::nullopt},
                   Case{"/assets/app.css", std::nullopt},
                   Case{"/APP.CSS", std::nullopt},
                   Case{"/app.css/", std::nullopt},
                   Case{"/storvane", std::nullopt},
                   Case{"/etc/passwd", std::nullopt}}) {
        EXPECT_EQ(page_file_at(c.path), c.file) << c.path;
    }
}

TEST(PageFiles, ThePageLoadsItsScriptAndHasTheRootElement) {
    auto page = page_html();
    EXPECT_NE(page.find(R"(<div id="main"></div>)"), std::string_view::npos);
    EXPECT_NE(page.find(R"(<script src="host.js" defer></script>)"), std::string_view::npos);
    // No script of any other origin, and none written into the page.
    EXPECT_NE(page.find("script-src 'self'"), std::string_view::npos);
    EXPECT_NE(page_script().find("messageHandlers"), std::string_view::npos);
    // The word may not occur anywhere in the script's text, not even in a script comment.
    EXPECT_EQ(page_script().find("innerHTML"), std::string_view::npos);
}

TEST(PageFiles, TheStylesheetAndTheFontsAreReadFromTheAssetDirectory) {
    auto directory =
        std::filesystem::temp_directory_path() / ("storvane-page-files-test-" + std::to_string(getpid()));
    // Leftovers of an earlier run with the same process id would break the checks below that
    // expect a file to be missing.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    auto missing = read_page_file(PageFile::stylesheet, directory);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("app.css"), std::string::npos);

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream(directory / "app.css") << ".bg-moss{background:#35533f}";
    EXPECT_EQ(read_page_file(PageFile::stylesheet, directory), ".bg-moss{background:#35533f}");
    // The directory holds just app.css at this point, so the page must be readable without a file
    // of its own there.
    EXPECT_EQ(read_page_file(PageFile::page, directory), std::string(page_html()));

    auto no_font = read_page_file(PageFile::font, directory);
    ASSERT_FALSE(no_font);
    EXPECT_NE(no_font.error().find("font"), std::string::npos);
    // The length is passed explicitly because the constructor would otherwise stop at the first
    // zero byte and keep 4 of the 7 bytes.
    std::string const woff2("wOF2\0\1\2", 7); // binary, with zero bytes
    std::ofstream(directory / "inter.woff2", std::ios::binary) << woff2;
    EXPECT_EQ(read_page_file(PageFile::font, directory), woff2);
    EXPECT_EQ(content_type_of(PageFile::font), "font/woff2");

    auto no_kana_font = read_page_file(PageFile::kana_font, directory);
    ASSERT_FALSE(no_kana_font);
    EXPECT_NE(no_kana_font.error().find("noto-sans-jp-kana.woff2"), std::string::npos);
    // Differs from the other font in its last two bytes, so the reads below would reveal one font
    // being returned for the other.
    std::string const kana("wOF2\0\3\4", 7);
    std::ofstream(directory / "noto-sans-jp-kana.woff2", std::ios::binary) << kana;
    EXPECT_EQ(read_page_file(PageFile::kana_font, directory), kana);
    EXPECT_EQ(read_page_file(PageFile::font, directory), woff2);
    EXPECT_EQ(content_type_of(PageFile::kana_font), "font/woff2");
    std::filesystem::remove_all(directory);
}

// The descriptor other than `besides` open on `file`, found in /proc/self/fd.
std::optional<int> descriptor_of(std::filesystem::path const& file, int besides) {
    // Each entry is named by a descriptor number and links to what that descriptor has open. The
    // comparison is by path text, so the file must be given as the absolute path the kernel
    // reports, with no symbolic links in it.
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        int const descriptor = std::stoi(entry.path().filename());
        // A descriptor may be closed between the listing and this call. The error is then
        // swallowed and the empty path returned does not match.
        if (descriptor != besides && std::filesystem::read_symlink(entry.path(), ignored) == file)
            return descriptor;
    }
    return std::nullopt;
}

// A web process started while a font is being read must not inherit it. The
// font is a pipe here, so the read stays open until the test has looked at
// its descriptor's flags.
TEST(PageFiles, AFileIsReadThroughADescriptorClosedAtExec) {
    auto directory = std::filesystem::temp_directory_path() /
                     ("storvane-page-files-exec-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    auto const font = directory / "inter.woff2";
    ASSERT_EQ(::mkfifo(font.c_str(), 0600), 0);

    // The read needs a thread of its own: opening a pipe for reading waits for a writer, and a
    // deferred task would not start before get(), leaving the open below blocked.
    auto reading = std::async(std::launch::async, [&] { return read_page_file(PageFile::font, directory); });
    int const writer = ::open(font.c_str(), O_WRONLY | O_CLOEXEC); // returns once the read has opened it
    ASSERT_GE(writer, 0);
    std::optional<int> descriptor;
    // Polls until the reader's descriptor shows up in the listing. The condition tests whether the
    // optional holds a value, so descriptor 0 would count as found.
    while (!(descriptor = descriptor_of(font, writer)))
        std::this_thread::yield();
    // The flags must be taken before the writer is closed, because the reader can then reach the
    // end of the pipe and close its descriptor.
    int const flags = ::fcntl(*descriptor, F_GETFD);
    std::string const woff2("wOF2\0\5", 6);
    // The reader sees the end of the file only once the writer is closed, so both the write and
    // the close must come before get().
    EXPECT_EQ(::write(writer, woff2.data(), woff2.size()), static_cast<ssize_t>(woff2.size()));
    ::close(writer);

    EXPECT_EQ(reading.get(), woff2);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    std::filesystem::remove_all(directory);
}

} // namespace
