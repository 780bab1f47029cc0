#pragma once

#include <chrono>
#include <optional>

namespace storvane::http {

// The time limits of every request of one client. `whole` runs from the
// start of a request until its reply body has been read; `connect` covers
// name resolution, the TCP connection and the TLS handshake, and never
// outlasts `whole`. Absent means no limit.
struct Timeouts {
    std::optional<std::chrono::steady_clock::duration> connect;
    std::optional<std::chrono::steady_clock::duration> whole;

    static Timeouts none() { return {}; }
    static Timeouts whole_request(std::chrono::steady_clock::duration whole) { return {std::nullopt, whole}; }
    static Timeouts connect_and_whole(std::chrono::steady_clock::duration connect,
                                      std::chrono::steady_clock::duration whole) {
        return {connect, whole};
    }
};

} // namespace storvane::http
