#pragma once

// A deliberately plain HTTP/1.1 client for the server tests: it writes the
// request bytes as given (so a test can send any Host or Origin, or none)
// and reads the reply until the server closes the connection.

#include <cctype>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <sys/socket.h>
#include <sys/time.h>

namespace storvane::testing {

struct RawRequest {
    std::string method = "POST";
    std::string target = "/mcp";
    // Sent in this order; Content-Length and "Connection: close" are added.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Without "Connection: close": the connection stays for the next one.
    bool keep_alive = false;

    std::string head() const {
        std::string out = method + " " + target + " HTTP/1.1\r\n";
        for (auto const& [name, value] : headers)
            out += name + ": " + value + "\r\n";
        if (method == "POST") out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        if (!keep_alive) out += "Connection: close\r\n";
        return out + "\r\n";
    }
    std::string text() const { return head() + body; }
};

struct RawResponse {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    std::string body;                                         // chunks joined

    std::optional<std::string> header(std::string_view name) const {
        for (auto const& [key, value] : headers)
            if (key == name) return value;
        return std::nullopt;
    }
};

// An open connection, for the tests that read part of a reply.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port) : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
        // A server that hangs fails the test instead of stopping it.
        timeval timeout{10, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void send(std::string const& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

    // Reads until `needle` has arrived (or the connection ends); gives all
    // read so far.
    std::string read_until(std::string_view needle) {
        while (received_.find(needle) == std::string::npos && read_more()) {
        }
        return received_;
    }
    std::string read_to_end() {
        while (read_more()) {
        }
        return received_;
    }
    // Reads until the connection ends: true when the server closed it, false
    // when it stayed open for the whole read time-out.
    bool closed_by_server() {
        while (read_more()) {
        }
        return last_error_ == boost::asio::error::eof || last_error_ == boost::asio::error::connection_reset;
    }
    // Forgets what was read so far.
    void clear() { received_.clear(); }
    void close() { socket_.close(); }

  private:
    bool read_more() {
        char buffer[4096];
        boost::system::error_code ec;
        auto const n = socket_.read_some(boost::asio::buffer(buffer), ec);
        last_error_ = ec;
        if (ec) return false;
        received_.append(buffer, n);
        return true;
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::string received_;
    boost::system::error_code last_error_;
};

inline std::string lower_case(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline RawResponse parse_response(std::string const& bytes) {
    RawResponse response;
    auto const head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string::npos) throw std::runtime_error("no complete reply head: " + bytes);
    auto const status_end = bytes.find("\r\n");
    response.status = static_cast<unsigned>(std::stoul(bytes.substr(9, 3)));
    for (auto at = status_end + 2; at < head_end;) {
        auto const end = bytes.find("\r\n", at);
        auto const line = bytes.substr(at, end - at);
        auto const colon = line.find(':');
        auto value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        response.headers.emplace_back(lower_case(line.substr(0, colon)), value);
        at = end + 2;
    }
    auto rest = bytes.substr(head_end + 4);
    if (response.header("transfer-encoding") != "chunked") {
        response.body = std::move(rest);
        return response;
    }
    for (std::size_t at = 0;;) {
        auto const line_end = rest.find("\r\n", at);
        if (line_end == std::string::npos) break;
        auto const size = std::stoul(rest.substr(at, line_end - at), nullptr, 16);
        if (size == 0) break;
        response.body += rest.substr(line_end + 2, size);
        at = line_end + 2 + size + 2;
    }
    return response;
}

inline RawResponse exchange(std::uint16_t port, RawRequest const& request) {
    RawConnection connection(port);
    connection.send(request.text());
    return parse_response(connection.read_to_end());
}

// One event of an event stream, as the client's parser would see it.
struct SseEvent {
    std::string id;
    std::optional<std::string> retry;
    std::string data;
    bool comment = false;
};

inline std::vector<SseEvent> parse_events(std::string_view body) {
    std::vector<SseEvent> events;
    while (!body.empty()) {
        auto const end = body.find("\n\n");
        auto block = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 2);
        SseEvent event;
        while (!block.empty()) {
            auto const line_end = block.find('\n');
            auto const line = block.substr(0, line_end);
            block = line_end == std::string_view::npos ? std::string_view() : block.substr(line_end + 1);
            if (line.starts_with(':')) {
                event.comment = true;
                continue;
            }
            auto const colon = line.find(':');
            auto const field = line.substr(0, colon);
            auto value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
            if (value.starts_with(' ')) value.remove_prefix(1);
            if (field == "id")
                event.id = value;
            else if (field == "retry")
                event.retry = std::string(value);
            else if (field == "data")
                event.data += value;
        }
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace storvane::testing
