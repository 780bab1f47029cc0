// The update check against the loopback service over TLS: which releases
// are taken, every refusal with its text, and the installation that
// replaces the executable and starts the new one.

#include "updater/UpdateCheck.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/AsyncRunner.h"
#include "support/TempDirectory.h"
#include "support/TrustedTlsService.h"
#include "updater/Digest.h"
#include "updater/Installation.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;
using updater::UpdateOutcome;

// Registered during static initialisation, because GoogleTest needs its environments before the
// tests run. GoogleTest owns and deletes the object; the variable exists only to make the call
// happen.
[[maybe_unused]] static auto* const trust = ::testing::AddGlobalTestEnvironment(new TrustedTlsService);

namespace {

// Used both for the address that the client asks and for the route that gets a fault, so the two
// cannot drift apart.
constexpr char const* manifest_path = "/api/v3/app/releases/windows/latest";

// A file that does not exist reads as an empty string, which started() relies on while the marker
// is not there yet.
std::string read_file(std::filesystem::path const& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Joins the texts without escaping them, so they must not contain quotes or backslashes.
std::string release(std::string_view version, std::string_view url, std::string_view digest) {
    return R"({"version":")" + std::string(version) + R"(","download_url":")" + std::string(url) +
           R"(","sha256":")" + std::string(digest) + R"("})";
}

// Each test offers a release on the shared service, runs one check against an executable in its
// own temporary directory, and then looks at the outcome, the file, its neighbours and the marker
// that a started program writes.
class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The service outlives the single test, so faults set by an earlier one would still be in
        // force here.
        service().clear_faults();
        service().set_download("storvane", payload);
        // Must be set before put_program, which renames its file onto this path.
        executable = directory.file("storvane");
        put_program("the installed program");
        ::setenv("STORVANE_UPDATE_MARKER", marker.c_str(), 1);
    }

    static test_support::TestService& service() { return TrustedTlsService::service(); }

    // Puts a program with `content` in place of the executable, as an
    // installer does: the file there may still run (the program an earlier
    // check started), and a running file cannot be written.
    void put_program(std::string const& content) const {
        auto const fresh = directory.file("fresh");
        // The temporary stream is closed at the end of this statement, so the content is
        // completely written before the file is made executable and renamed.
        std::ofstream(fresh, std::ios::binary) << content;
        ::chmod(fresh.c_str(), 0755);
        // Renaming within one directory swaps the file in a single step and leaves no "fresh"
        // behind that leftovers() would report.
        std::filesystem::rename(fresh, executable);
    }

    // Built anew at each call, so a test can change size_limit first or alter the returned copy,
    // as the tests of bad settings do.
    updater::UpdateSettings settings() const {
        return {TrustedTlsService::url(manifest_path), "0.1.0", http::Timeouts::connect_and_whole(10s, 30s),
                size_limit, executable};
    }

    std::expected<UpdateOutcome, updater::UpdateError> check(updater::UpdateSettings with) {
        return runner.run(updater::check_for_update(runner.io(), std::move(with)));
    }
    std::expected<UpdateOutcome, updater::UpdateError> check() { return check(settings()); }

    // Offers `version` of the payload, served under `name`.
    void offer(std::string_view version, std::string const& content, std::string const& name = "storvane") {
        // The digest is computed from the same content that is served, so an offer made here
        // passes verification. Tests that need a wrong digest set the release themselves.
        service().set_download(name, content);
        service().set_release(
            release(version, TrustedTlsService::url("/downloads/" + name), updater::sha256_hex(content)));
    }

    // Counts over the service's whole log, which is why the tests compare a count from before the
    // check with one from after it.
    std::size_t downloads() const {
        return std::ranges::count_if(service().requests(), [](auto const& request) {
            return request.target.starts_with("/downloads/");
        });
    }

    // The files beside the executable other than itself.
    std::vector<std::string> leftovers() const {
        // An update is staged next to the executable, so a staged file that was not cleaned up
        // appears in this list.
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(directory.path()))
            if (entry.path() != executable && entry.path() != marker)
                names.push_back(entry.path().filename());
        return names;
    }

    // The new program runs on its own: its mark may exist before it holds
    // its text.
    bool started() const {
        // Waits up to 200 times 50 ms, about ten seconds, and returns as soon as the text is
        // complete. A test that expects false therefore always takes the full time.
        for (int k = 0; k < 200; ++k) {
            if (read_file(marker) == "started\n") return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string const payload = read_file(STORVANE_UPDATE_PAYLOAD);
    TempDirectory directory;
    std::filesystem::path executable;
    // Its initialiser uses the directory, so it has to be declared after it.
    std::filesystem::path marker = directory.file("marker");
    // 512 MiB, far above the payload, so that the limit matters only in the test that lowers it.
    std::uint64_t size_limit = 512ull * 1024 * 1024;
    test_support::AsyncRunner runner;
};

TEST_F(UpdateCheckTest, AReleaseThatIsNotNewerIsLeftAlone) {
    // The installed version is 0.1.0, so these are the same version, an older one and a
    // pre-release of the same one.
    for (auto const* version : {"0.1.0", "0.0.9", "0.1.0-rc.1"}) {
        SCOPED_TRACE(version);
        // Neither the address nor the digest is looked at.
        service().set_release(release(version, "http://nowhere", "not a digest"));
        // An unchanged count shows that the decision was made from the manifest alone.
        auto const before = downloads();
        auto const outcome = check();
        ASSERT_TRUE(outcome) << outcome.error().chain();
        EXPECT_EQ(*outcome, UpdateOutcome::current);
        EXPECT_EQ(downloads(), before);
    }
    EXPECT_EQ(read_file(executable), "the installed program");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateCheckTest, ANewerReleaseReplacesTheExecutableAndIsStarted) {
    // Newer than 0.1.0 in three ways: by a higher patch number, as a pre-release of a higher
    // version, and by build metadata alone.
    for (auto const* version : {"0.1.1", "0.2.0-beta", "0.1.0+build.5"}) {
        SCOPED_TRACE(version);
        // The marker of the previous round would make started() succeed at once, even if the new
        // program never ran.
        std::filesystem::remove(marker);
        // After a round the executable is the payload itself, and the next offer would then count
        // as already installed.
        put_program("the installed program");
        offer(version, payload);
        auto const outcome = check();
        ASSERT_TRUE(outcome) << outcome.error().chain();
        EXPECT_EQ(*outcome, UpdateOutcome::installed);
        EXPECT_EQ(read_file(executable), payload);
        struct stat info {};
        ASSERT_EQ(::stat(executable.c_str(), &info), 0);
        // The mask keeps the permission bits, including set-user-id and its like, and drops the
        // file type. 0755 is what put_program gave the old file.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << "the executable keeps its permissions";
        EXPECT_TRUE(leftovers().empty()) << "no staged file stays";
        EXPECT_TRUE(started());
    }
    auto const requests = service().requests();
    // The last request is the download of the last round, as nothing is fetched after it.
    EXPECT_FALSE(requests.back().authorization) << "the update client sends no credentials";
}

TEST_F(UpdateCheckTest, AReleaseThatIsTheRunningProgramIsNotInstalledAgain) {
    // Newer only by its build metadata, and byte for byte the executable.
    put_program(payload);
    // The digest of the file on disk is what settles this case. By version alone 0.1.0+build.5 is
    // newer than 0.1.0, and the same program would be installed again at every check.
    auto digest = updater::sha256_hex(payload);
    for (bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "upper-case digest" : "lower-case digest");
        // The second round changes the digest in place, so the lower-case round has to come first.
        if (upper)
            std::ranges::transform(digest, digest.begin(),
                                   [](char c) { return static_cast<char>(std::toupper(c)); });
        service().set_release(
            release("0.1.0+build.5", TrustedTlsService::url("/downloads/storvane"), digest));
        auto const before = downloads();
        auto const outcome = check();
        ASSERT_TRUE(outcome) << outcome.error().chain();
        EXPECT_EQ(*outcome, UpdateOutcome::current);
        EXPECT_EQ(downloads(), before) << "nothing is downloaded";
    }
    EXPECT_EQ(read_file(executable), payload);
    EXPECT_TRUE(leftovers().empty());
    // A single look without waiting; the unchanged download count already shows that there was
    // nothing new to start.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing was started";
}

TEST_F(UpdateCheckTest, UpperCaseDigitsMatchTheDigest) {
    auto digest = updater::sha256_hex(payload);
    std::ranges::transform(digest, digest.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    // The executable differs from the payload here, so the upper-case digest is compared with the
    // downloaded bytes and not with the installed file.
    service().set_release(release("0.2.0", TrustedTlsService::url("/downloads/storvane"), digest));
    auto const outcome = check();
    ASSERT_TRUE(outcome) << outcome.error().chain();
    EXPECT_EQ(*outcome, UpdateOutcome::installed);
}

TEST_F(UpdateCheckTest, EveryRefusalHasItsTextAndLeavesTheProgramAsItWas) {
    auto const good_url = TrustedTlsService::url("/downloads/storvane");
    auto const good_digest = updater::sha256_hex(payload);
    struct Case {
        char const* name;
        std::string manifest; // empty: the route's own answer (a 404)
        std::optional<test_support::Fault> manifest_fault;
        std::optional<test_support::Fault> download_fault;
        // Only the start of the chain, because some texts go on with details from the parser or
        // the network that are not fixed here.
        std::string chain_start;
    };
    // The cases follow the course of a check: manifest, version, address, digest, download,
    // verification. Each one is valid up to the step that should refuse it; the short digest has
    // 63 digits, while the one with a g has the right length but a character that is not
    // hexadecimal.
    Case const cases[] = {
        {"manifest missing", "", std::nullopt, std::nullopt,
         "the release service rejected the update check: the service answered with HTTP status 404"},
        {"manifest refused", release("0.2.0", good_url, good_digest), test_support::Fault::error_status(503),
         std::nullopt,
         "the release service rejected the update check: the service answered with HTTP status 503"},
        {"manifest not JSON", release("0.2.0", good_url, good_digest), test_support::Fault::malformed_body(),
         std::nullopt, "the release service returned an invalid response: "},
        {"manifest without sha256", R"({"version":"0.2.0","download_url":"https://x"})", std::nullopt,
         std::nullopt, "the release service returned an invalid response: "},
        {"manifest cut off", release("0.2.0", good_url, good_digest), test_support::Fault::dropped_mid_body(),
         std::nullopt, "the release service returned an invalid response: "},
        {"version with a v", release("v0.2.0", good_url, good_digest), std::nullopt, std::nullopt,
         "the available application version is invalid: unexpected character 'v' while parsing major version "
         "number"},
        {"plain http", release("0.2.0", "http://localhost/downloads/storvane", good_digest), std::nullopt,
         std::nullopt, "the update download must use HTTPS"},
        {"upper-case scheme", release("0.2.0", "HTTPS://localhost/downloads/storvane", good_digest),
         std::nullopt, std::nullopt, "the update download must use HTTPS"},
        {"short digest", release("0.2.0", good_url, good_digest.substr(1)), std::nullopt, std::nullopt,
         "the update digest is invalid"},
        {"digest with a g", release("0.2.0", good_url, "g" + good_digest.substr(1)), std::nullopt,
         std::nullopt, "the update digest is invalid"},
        {"download address unusable", release("0.2.0", "https://local host/x", good_digest), std::nullopt,
         std::nullopt, "failed to download the Windows update: "},
        {"download refused", release("0.2.0", good_url, good_digest), std::nullopt,
         test_support::Fault::error_status(404),
         "the Windows update download was rejected: the service answered with HTTP status 404"},
        {"download cut off", release("0.2.0", good_url, good_digest), std::nullopt,
         test_support::Fault::dropped_mid_body(), "failed while downloading the Windows update: "},
        {"digest mismatch", release("0.2.0", good_url, updater::sha256_hex("something else")), std::nullopt,
         std::nullopt, "the downloaded update failed SHA-256 verification"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay until they are cleared, so without this a case would fail for the reason of
        // the one before it.
        service().clear_faults();
        service().set_release(c.manifest);
        if (c.manifest.empty())
            service().set_fault(manifest_path,
                                test_support::Fault::error_response(404, "not_found", "no release"));
        if (c.manifest_fault) service().set_fault(manifest_path, *c.manifest_fault);
        // Set on the download route only, so the manifest is still answered and the check gets as
        // far as the download.
        if (c.download_fault) service().set_fault("/downloads/storvane", *c.download_fault);
        auto const outcome = check();
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().chain().starts_with(c.chain_start)) << outcome.error().chain();
        // Checked after each case, so a refusal that damaged the program is reported under its own
        // name.
        EXPECT_EQ(read_file(executable), "the installed program");
        EXPECT_TRUE(leftovers().empty()) << "nothing was written";
    }
    // Asked once after the loop, because the full wait of about ten seconds for each of the 14
    // cases would take more than two minutes.
    EXPECT_FALSE(started());
}

TEST_F(UpdateCheckTest, AManifestThatCannotBeFetchedOrAnInstalledVersionThatIsNoVersion) {
    auto unreachable = settings();
    // Only the port differs in effect: the connection itself should fail, so no HTTP status is
    // involved and the error has its own text.
    unreachable.manifest_url = "https://localhost:1/api/v3/app/releases/windows/latest";
    auto outcome = check(unreachable);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().chain().starts_with("failed to check the current Windows release: "))
        << outcome.error().chain();

    // The offer is a valid newer release, which leaves the installed version as the only thing to
    // refuse.
    offer("0.2.0", payload);
    auto broken = settings();
    broken.installed_version = "0.1";
    outcome = check(broken);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(
        outcome.error().chain(),
        "the installed application version is invalid: unexpected end of input after minor version number");
}

TEST_F(UpdateCheckTest, TheSizeLimitIsInclusiveWhetherTheLengthIsDeclaredOrNot) {
    std::string content = payload;
    // Exactly the payload's size: content of this length must still be accepted.
    size_limit = content.size();
    // A chunked reply announces no length, so an update that is too large can be noticed only
    // while its body arrives.
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "declared length");
        service().set_download("fits", content, chunked);
        service().set_release(
            release("0.2.0", TrustedTlsService::url("/downloads/fits"), updater::sha256_hex(content)));
        auto outcome = check();
        ASSERT_TRUE(outcome) << outcome.error().chain();

        // One byte over the limit, and offered with its own correct digest, so nothing but the
        // size can be the reason for the refusal.
        std::string const larger = content + "x";
        service().set_download("larger", larger, chunked);
        service().set_release(
            release("0.2.0", TrustedTlsService::url("/downloads/larger"), updater::sha256_hex(larger)));
        outcome = check();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().chain(), "the update is too large");
        // A refusal in the middle of a download must not leave a partly written file either.
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(UpdateCheckTest, AWindowsBuildIsRefusedBeforeAnythingIsWritten) {
    // The version is newer and the digest matches, so the check passes verification and the
    // content is refused only for its format.
    offer("0.2.0", "MZ" + std::string(4096, '\x90'), "Storvane.exe");
    auto const outcome = check();
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().chain().starts_with(
        "the downloaded update is not an executable for this platform: it is a Windows program"))
        << outcome.error().chain();
    EXPECT_EQ(read_file(executable), "the installed program");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateCheckTest, FailuresToWriteOrReplaceNameTheirStep) {
    offer("0.2.0", payload);
    auto missing_folder = settings();
    // The update is staged in the executable's own folder, so a missing folder already fails at
    // staging, before any replacement is tried.
    missing_folder.executable = directory.path() / "gone" / "storvane";
    auto outcome = check(missing_folder);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "failed to stage the update at " +
                                           (directory.path() / "gone" / "Storvane-0.2.0.update").string());
    // The message names the step and the path, while the system's own text is kept apart as the
    // cause.
    EXPECT_EQ(outcome.error().causes, std::vector<std::string>{"No such file or directory"});

    // A folder where the executable should be cannot be replaced by a file.
    auto folder = settings();
    // Staging succeeds here, since the parent folder exists; only the final rename onto the folder
    // fails.
    folder.executable = directory.path() / "program";
    std::filesystem::create_directories(folder.executable / "inside");
    outcome = check(folder);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().chain().starts_with("failed to replace the application: "))
        << outcome.error().chain();
    // The replacement failed after the download had been verified, so the staged file is complete
    // and holds the whole payload.
    EXPECT_EQ(read_file(directory.file("Storvane-0.2.0.update")), payload) << "the staged file stays";
    // The new program may start only after the replacement, so a failed one must start nothing,
    // not even the staged file.
    EXPECT_FALSE(started());
}

TEST(RunningExecutable, IsFoundThroughTheSystemsLinkAndAFailureIsTheSystemsOwnText) {
    auto const found = updater::running_executable();
    ASSERT_TRUE(found) << found.error().chain();
    // Without an argument the function follows the system's link to the running program, here this
    // test program.
    EXPECT_EQ(*found, std::filesystem::read_symlink("/proc/self/exe"));

    TempDirectory directory;
    // Another link can be passed in, which makes the failure testable although the real link
    // always exists on a running Linux system.
    auto const missing = updater::running_executable(directory.file("no-such-link"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().chain(), std::strerror(ENOENT)) << "no fixed text of ours";
    EXPECT_TRUE(missing.error().causes.empty());
}

} // namespace
