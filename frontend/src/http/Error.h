#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace storvane::http {

// Why a request (or a WebSocket connection) ended without a usable reply.
// The kinds are what callers branch on; the message is for people.
enum class ErrorKind : std::uint8_t {
    invalid_request,    // the URL or a header value is unusable; nothing was sent
    name_resolution,    // the host name could not be resolved
    connection_refused, // nobody listens at the address
    connection_failed,  // any other failure to reach the host or to keep the connection (a reset)
    tls,                // TLS handshake or certificate verification failed
    timed_out,          // a deadline of the request passed
    connection_closed,  // the peer ended the connection too early (or sent a WebSocket close)
    protocol,           // the peer spoke something that is not valid HTTP or WebSocket
    body_too_large,     // the reply body exceeds the request's byte limit
    file,               // the download file could not be written
    proxy,              // the proxy setting is unusable, or the proxy could not be reached, refused the
                        // connection or ended it before the tunnel was open
    cancelled,          // the caller abandoned the operation
};

// The failure of one request. The message names the host and port and the
// step that failed, never a header value or a proxy setting's value: no
// credential can leak through it.
struct Error {
    ErrorKind kind = ErrorKind::connection_failed;
    std::string message;
    // The status line of the reply when the failure came after it had been
    // read (while reading the body, or a refused WebSocket handshake).
    std::optional<unsigned> status;

    bool timed_out() const { return kind == ErrorKind::timed_out; }
};

template <class T> using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message), std::nullopt});
}

} // namespace storvane::http
