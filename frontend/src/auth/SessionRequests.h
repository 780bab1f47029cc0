#pragma once

#include <expected>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "domain/SignIn.h"
#include "http/Proxy.h"
#include "http/Timeouts.h"

// The service's four sign-in endpoints as the session task uses them. Each
// request gets a client of its own; the awaiting coroutine resumes on its
// own executor.
namespace storvane::auth {

struct SessionEndpoints {
    // The REST base URL, ending in "/api/v3".
    std::string base_url;
    // The I/O threads that carry the requests.
    boost::asio::any_io_executor io;
    // The bound of each request; a check or logout that meets it counts as
    // no reply.
    http::Timeouts timeouts;
    http::ProxyConfiguration proxy;
};

// What the service made of a stored session.
enum class SessionCheck {
    accepted,
    // A 4xx status other than 408 and 429, or a token that cannot even be
    // sent: sign in again.
    refused,
    // No reply at all (connection, name resolution, TLS, time-out), a 5xx
    // status, 408 or 429: the service said nothing about the session.
    unchecked,
};

// GET /auth/session with the token.
boost::asio::awaitable<SessionCheck> check_session(SessionEndpoints endpoints, std::string token);

// POST of a sign-in or registration body to `path` ("auth/login" or
// "auth/register"): the session, or the text to show: the service's own
// message when it refused with one, else "Unable to connect to the
// server.", "The server response was invalid." or "The request failed.".
boost::asio::awaitable<std::expected<domain::AuthResponse, std::string>>
request_session(SessionEndpoints endpoints, std::string path, std::string json_body);

// POST /auth/logout with the token; its outcome does not matter. Bounded
// by the endpoints' time-outs like the others.
boost::asio::awaitable<void> end_session_at_service(SessionEndpoints endpoints, std::string token);

} // namespace storvane::auth
