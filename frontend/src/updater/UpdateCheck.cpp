/*
 * Runs an update as one chain of steps in which the first failure ends the check: fetch the
 * manifest, compare versions, vet the release's URL and digest, compare the existing file's
 * digest, download, verify, install. The helpers turn failures into an UpdateError with a fixed
 * text, which the coroutine passes on unchanged. One HTTP client serves both requests. The order
 * matters: the cheap checks come before the download, and the bytes are staged only after their
 * digest has matched.
 */
#include "updater/UpdateCheck.h"

#include <compare>

#include "domain/Payloads.h"
#include "http/Client.h"
#include "updater/Digest.h"
#include "updater/Installation.h"
#include "updater/NativeExecutable.h"
#include "updater/SemanticVersion.h"

namespace storvane::updater {

namespace net = boost::asio;

namespace {

using CheckResult = std::expected<UpdateOutcome, UpdateError>;

bool is_refusal(unsigned status) {
    return status >= 400 && status <= 599;
}

std::string status_text(unsigned status) {
    return "the service answered with HTTP status " + std::to_string(status);
}

// The manifest's reply as a release, or the step's failure.
std::expected<domain::WindowsAppRelease, UpdateError>
read_manifest(http::Result<http::Response> const& reply) {
    // A failed request is sorted by the status its error carries: none means the check itself
    // failed, 400 to 599 is a rejection, and any other, such as 200, is an invalid response.
    if (!reply) {
        auto const& error = reply.error();
        if (!error.status)
            return update_failure("failed to check the current Windows release", error.message);
        if (is_refusal(*error.status))
            return update_failure("the release service rejected the update check",
                                  status_text(*error.status));
        return update_failure("the release service returned an invalid response", error.message);
    }
    // A refusal can also arrive as a successful reply, so the status is tested again before the
    // body is parsed.
    if (is_refusal(reply->status))
        return update_failure("the release service rejected the update check", status_text(reply->status));
    auto release = domain::parse_windows_app_release(reply->body);
    if (!release)
        return update_failure("the release service returned an invalid response",
                              release.error().to_string());
    return std::move(*release);
}

// The downloaded bytes, or the step's failure.
std::expected<std::string, UpdateError> read_download(http::Result<http::Response> reply,
                                                      std::uint64_t size_limit) {
    if (!reply) {
        auto& error = reply.error();
        // Tested before the status, since an error of this kind that also carried one would
        // otherwise be reported as a failed or rejected download.
        if (error.kind == http::ErrorKind::body_too_large) return update_failure("the update is too large");
        if (!error.status)
            return update_failure("failed to download the Windows update", std::move(error.message));
        if (is_refusal(*error.status))
            return update_failure("the Windows update download was rejected", status_text(*error.status));
        return update_failure("failed while downloading the Windows update", std::move(error.message));
    }
    if (is_refusal(reply->status))
        return update_failure("the Windows update download was rejected", status_text(reply->status));
    // A body of exactly the limit passes. The request is given the same limit, and this applies it
    // once more to the bytes received.
    if (reply->body.size() > size_limit) return update_failure("the update is too large");
    return std::move(reply->body);
}

std::expected<bool, UpdateError> is_newer(std::string const& installed_text,
                                          std::string const& available_text) {
    auto installed = parse_semantic_version(installed_text);
    if (!installed)
        return update_failure("the installed application version is invalid", std::move(installed.error()));
    auto available = parse_semantic_version(available_text);
    if (!available)
        return update_failure("the available application version is invalid", std::move(available.error()));
    // Strictly greater, so an equal or older release counts as current. With 1.2.0 installed,
    // 1.2.0-rc.1 is not newer but 1.2.0+5 is, since build metadata counts in this order.
    return compare_versions(*available, *installed) == std::strong_ordering::greater;
}

// The file the update would replace. Found before the file changes:
// afterwards the system names the running image as deleted.
std::expected<std::filesystem::path, UpdateError> executable_to_replace(std::filesystem::path configured) {
    if (!configured.empty()) return configured;
    return running_executable();
}

// Expects bytes whose digest has been verified. The platform check and the staging return their
// errors before replace_executable is called, whereas a failed start is reported with the new file
// already in place.
CheckResult install(std::string const& version, std::string const& bytes,
                    std::filesystem::path const& executable) {
    if (auto runs_here = check_native_executable(bytes); !runs_here)
        return update_failure("the downloaded update is not an executable for this platform",
                              std::move(runs_here.error()));
    auto const staged = staged_update_path(executable, version);
    if (auto written = stage_update(staged, bytes, executable); !written)
        return std::unexpected(std::move(written.error()));
    if (auto replaced = replace_executable(staged, executable); !replaced)
        return std::unexpected(std::move(replaced.error()));
    if (auto started = start_executable(executable); !started)
        return std::unexpected(std::move(started.error()));
    return UpdateOutcome::installed;
}

} // namespace

net::awaitable<CheckResult> check_for_update(net::any_io_executor io, UpdateSettings settings) {
    auto client = http::Client::create(io, settings.timeouts, settings.proxy);
    if (!client) co_return update_failure("failed to configure the update client", client.error().message);

    http::Request manifest_request;
    manifest_request.url = settings.manifest_url;
    auto asking = client->send(std::move(manifest_request));
    auto manifest_reply = co_await std::move(asking);
    auto release = read_manifest(manifest_reply);
    if (!release) co_return std::unexpected(std::move(release.error()));

    auto newer = is_newer(settings.installed_version, release->version);
    if (!newer) co_return std::unexpected(std::move(newer.error()));
    // Returns before the URL and digest are looked at, so a malformed download entry in a release
    // that is not newer causes no error.
    if (!*newer) co_return UpdateOutcome::current;

    if (!release->download_url.starts_with("https://"))
        co_return update_failure("the update download must use HTTPS");
    // Both digest comparisons below rely on this text being well formed.
    if (!is_sha256_hex(release->sha256)) co_return update_failure("the update digest is invalid");

    // A release that ranks above this one only by its build metadata may be
    // this very program: installing it would start it, and it would find
    // itself "newer" again at every start.
    auto executable = executable_to_replace(std::move(settings.executable));
    if (!executable) co_return std::unexpected(std::move(executable.error()));
    // If the file gives no digest, the check goes on to the download instead of failing. When
    // 1.2.0+5 is offered to an installed 1.2.0 and the file already has the release's digest,
    // nothing is fetched.
    if (auto const running = file_sha256_hex(*executable); running && same_digest(*running, release->sha256))
        co_return UpdateOutcome::current;

    http::Request download_request;
    download_request.url = release->download_url;
    download_request.body_limit = settings.size_limit;
    auto downloading = client->send(std::move(download_request));
    auto download_reply = co_await std::move(downloading);
    auto bytes = read_download(std::move(download_reply), settings.size_limit);
    if (!bytes) co_return std::unexpected(std::move(bytes.error()));
    // Hashes the very buffer that install then receives, not a copy read back from disk.
    if (!same_digest(sha256_hex(*bytes), release->sha256))
        co_return update_failure("the downloaded update failed SHA-256 verification");

    co_return install(release->version, *bytes, *executable);
}

} // namespace storvane::updater
