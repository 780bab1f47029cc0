#include <filesystem>
#include <fstream>
#include <sstream>

#include "ClientFixture.h"

using namespace storvane;
using namespace storvane::http;
using namespace storvane::http::testing;
using test_support::Fault;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class Download : public ClientFixture {
  protected:
    void SetUp() override {
        ClientFixture::SetUp();
        directory =
            fs::temp_directory_path() / ("storvane-download-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory);
        for (int i = 0; i < 3000; ++i)
            content.push_back(static_cast<char>('a' + i % 26));
        service->set_download("sized", content, false);
        service->set_download("chunked", content, true);
    }
    void TearDown() override { fs::remove_all(directory); }

    Result<Response> download(std::string const& name, std::uint64_t limit,
                              Timeouts timeouts = Timeouts::none()) {
        Request request{Method::get, service->download_url(name)};
        request.body_limit = limit;
        return runner.run(client_with(timeouts).download(request, file()));
    }
    fs::path file() const { return directory / "Storvane-0.2.0.exe"; }

    static std::string read(fs::path const& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path directory;
    std::string content;
};

} // namespace

TEST_F(Download, StreamsIntoTheFileUpToTheLimitInclusive) {
    for (auto const* name : {"sized", "chunked"}) {
        auto response = download(name, content.size());
        ASSERT_TRUE(response) << name << ": " << response.error().message;
        EXPECT_EQ(response->status, 200u);
        EXPECT_EQ(response->body, "") << "the body went to the file";
        EXPECT_EQ(read(file()), content) << name;
    }
}

TEST_F(Download, OverTheLimitFailsAndLeavesNoFile) {
    for (auto const* name : {"sized", "chunked"}) {
        auto response = download(name, content.size() - 1);
        ASSERT_FALSE(response) << name;
        EXPECT_EQ(response.error().kind, ErrorKind::body_too_large)
            << name << ": " << response.error().message;
        EXPECT_FALSE(fs::exists(file())) << name;
    }
}

TEST_F(Download, BrokenTransferLeavesNoFile) {
    struct Case {
        char const* name;
        Fault fault;
        ErrorKind kind;
    };
    Case const cases[] = {
        {"dropped", Fault::dropped_mid_body(), ErrorKind::connection_closed},
        {"stalled past the deadline", Fault::stalled_mid_body(5s), ErrorKind::timed_out},
    };
    for (auto const& c : cases) {
        service->set_fault("/downloads/sized", c.fault);
        auto response = download("sized", content.size(), Timeouts::connect_and_whole(1s, 500ms));
        ASSERT_FALSE(response) << c.name;
        EXPECT_EQ(response.error().kind, c.kind) << c.name << ": " << response.error().message;
        EXPECT_EQ(response.error().status, 200u) << c.name;
        EXPECT_FALSE(fs::exists(file())) << c.name;
    }
}

TEST_F(Download, RefusedDownloadKeepsItsBodyInMemoryAndWritesNoFile) {
    auto response = download("missing", content.size());
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, 404u);
    EXPECT_EQ(response->body, R"({"code":"not_found","message":"no such download"})");
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Download, UnwritableFileIsAFileError) {
    Request request{Method::get, service->download_url("sized")};
    auto response =
        runner.run(client_with(Timeouts::none()).download(request, directory / "missing" / "file.exe"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::file) << response.error().message;
}
