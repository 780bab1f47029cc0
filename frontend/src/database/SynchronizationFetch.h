#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "database/SynchronizationError.h"
#include "http/Client.h"
#include "json/JsonReadError.h"

namespace storvane::database {

// The fixed texts with which one request of a pass fails.
struct FetchTexts {
    std::string_view unreachable; // no reply: connection, TLS, transfer, time-out
    std::string_view refused;     // a reply with a status from 400 to 599
    std::string_view invalid;     // a body that cannot be read or does not parse
};

// Sends a GET for `url` (with the bearer token when one is given) and gives
// the body of any reply whose status is not an error.
boost::asio::awaitable<SyncResult<std::string>> fetch_body(http::Client const& client, std::string url,
                                                           std::optional<std::string> bearer_token,
                                                           FetchTexts const& texts);

// Reads a fetched body with one of the domain's parse_* entry points.
template <class T>
SyncResult<T> read_body(std::string_view body, json::Result<T> (*parse)(std::string_view),
                        FetchTexts const& texts) {
    auto parsed = parse(body);
    if (!parsed) return std::unexpected(SyncError(std::string(texts.invalid), parsed.error().to_string()));
    return std::move(*parsed);
}

} // namespace storvane::database
