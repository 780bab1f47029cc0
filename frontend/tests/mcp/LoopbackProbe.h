#pragma once

// Looking at a local agent server from outside, the way an agent would.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "RawHttp.h"

namespace storvane::testing {

// Whether an initialize on `port` opens a session.
inline bool opens_session(std::uint16_t port) {
    try {
        RawRequest request;
        request.headers = {{"Host", "localhost:" + std::to_string(port)},
                           {"Content-Type", "application/json"},
                           {"Accept", "application/json, text/event-stream"}};
        request.body =
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})";
        return exchange(port, request).header("mcp-session-id").has_value();
    } catch (std::exception const&) {
        return false;
    }
}

// Whether a listener could take the loopback port now.
inline bool can_bind(std::uint16_t port) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io);
    boost::system::error_code ec;
    acceptor.open(boost::asio::ip::tcp::v4(), ec);
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
    acceptor.bind({boost::asio::ip::make_address_v4("127.0.0.1"), port}, ec);
    return !ec;
}

// Whether `holds` comes true within a few seconds; for servers that start
// and stop on other threads.
inline bool eventually(std::function<bool()> const& holds) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

} // namespace storvane::testing
