#pragma once

#include <boost/system/error_code.hpp>

#include "http/Error.h"
#include "http/Url.h"

namespace storvane::http {

// The step of a connection that failed, for the message.
enum class Step : std::uint8_t {
    resolve,
    connect,
    tunnel,
    tls_handshake,
    send,
    receive,
    upgrade,
    read_frame
};

// Classifies a failure of Asio, Beast or OpenSSL and words it with the step
// and the peer's host and port (never the path, a query or a header).
Error transport_error(boost::system::error_code ec, Step step, Url const& url);

} // namespace storvane::http
