/*
 * Turns an error code from Asio, Beast or OpenSSL into an Error with a kind for the program and a
 * sentence for the user. transport_error takes the kind from classify and the opening words from
 * doing, then adds the peer and the outcome.
 */
#include "http/TransportError.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace storvane::http {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;

// The order matters: single codes are tested before whole categories. stream_truncated belongs to
// the SSL stream category and end_of_stream to Beast's HTTP category, so testing categories first
// would report them as tls and protocol.
ErrorKind classify(boost::system::error_code ec) {
    // Beast's own code comes from a deadline set on the stream, the other from the operating
    // system.
    if (ec == beast::error::timeout || ec == net::error::timed_out) return ErrorKind::timed_out;
    if (ec == net::error::operation_aborted) return ErrorKind::cancelled;
    if (ec == net::error::connection_refused) return ErrorKind::connection_refused;
    if (ec == net::error::host_not_found || ec == net::error::host_not_found_try_again ||
        ec == net::error::no_data || ec == net::error::no_recovery || ec == net::error::service_not_found)
        return ErrorKind::name_resolution;
    // The peer ended the stream in order, if too early; a reset is a
    // failure of the connection instead.
    if (ec == net::error::eof || ec == net::ssl::error::stream_truncated ||
        ec == beast::http::error::end_of_stream || ec == beast::http::error::partial_message ||
        ec == beast::websocket::error::closed)
        return ErrorKind::connection_closed;
    if (ec == beast::http::error::body_limit || ec == beast::websocket::error::message_too_big)
        return ErrorKind::body_too_large;
    if (ec.category() == net::error::get_ssl_category() ||
        ec.category() == net::ssl::error::get_stream_category())
        return ErrorKind::tls;
    // Any one value of an error enum leads to its category; what is left in these two is a
    // malformed HTTP or WebSocket exchange.
    if (ec.category() == make_error_code(beast::http::error::end_of_stream).category() ||
        ec.category() == make_error_code(beast::websocket::error::closed).category())
        return ErrorKind::protocol;
    // Whatever no test above claims, such as a connection reset.
    return ErrorKind::connection_failed;
}

std::string_view doing(Step step) {
    switch (step) {
    case Step::resolve:
        return "resolving";
    case Step::connect:
        return "connecting to";
    case Step::tunnel:
        return "opening the tunnel through the proxy to";
    case Step::tls_handshake:
        return "the TLS handshake with";
    case Step::send:
        return "sending the request to";
    case Step::receive:
        return "reading the reply from";
    case Step::upgrade:
        return "the WebSocket handshake with";
    case Step::read_frame:
        return "reading from the WebSocket of";
    }
    return "talking to";
}

} // namespace

Error transport_error(boost::system::error_code ec, Step step, Url const& url) {
    auto const kind = classify(ec);
    std::string message(doing(step));
    message += ' ';
    // Resolving concerns the name alone, so the port is left out: "resolving example.com timed
    // out", but "connecting to example.com:443 timed out".
    message += step == Step::resolve ? url.host : url.authority();
    if (kind == ErrorKind::timed_out)
        message += " timed out";
    else if (kind == ErrorKind::cancelled)
        message += " was cancelled";
    else
        message += " failed: " + ec.message();
    // No status here: send_and_receive adds it when a reply had already begun.
    return Error{kind, std::move(message), std::nullopt};
}

} // namespace storvane::http
