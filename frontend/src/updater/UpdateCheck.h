#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "http/Proxy.h"
#include "http/Timeouts.h"
#include "updater/UpdateError.h"

namespace storvane::updater {

// What the check needs of the compiled-in configuration.
struct UpdateSettings {
    // The release endpoint: the service base URL and "/app/releases/windows/latest".
    std::string manifest_url;
    // The version this program is, "0.1.0".
    std::string installed_version;
    // Of the one client that asks for the manifest and downloads the update.
    http::Timeouts timeouts;
    // The most bytes an update may have, inclusive.
    std::uint64_t size_limit = 0;
    // The file the update replaces; empty: the running executable.
    std::filesystem::path executable;
    // How the manifest request and the download reach their hosts.
    http::ProxyConfiguration proxy;
};

enum class UpdateOutcome {
    // The release is not newer than the installed version, or it is the
    // program that runs already (its digest is the executable's).
    current,
    // A newer version replaced the executable and was started: this process
    // ends now.
    installed,
};

// Asks the release endpoint for the newest build and, when it is newer than
// the installed version and not the executable that runs (same SHA-256
// digest), downloads it over HTTPS (at most the size limit,
// held in memory), checks its SHA-256 digest and that it runs on this
// platform, writes it in place of the executable and starts it. Every
// failure is an UpdateError with the step's fixed text; nothing is written
// before the digest and the platform have been checked. The I/O runs on
// `io`; the caller resumes on its own executor.
boost::asio::awaitable<std::expected<UpdateOutcome, UpdateError>>
check_for_update(boost::asio::any_io_executor io, UpdateSettings settings);

} // namespace storvane::updater
