#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storvane::test_support {

class ReplyGate;

// One request as the route handlers see it.
struct ServiceRequest {
    std::string method; // "GET", "POST", ...
    std::string path;   // without the query
    std::vector<std::pair<std::string, std::string>> query;
    std::optional<std::string> authorization; // the whole header value
    std::optional<std::string> content_type;
    std::string body;
    bool websocket_upgrade = false;
    std::vector<std::string> params; // the values of the route's "{}" segments, in order

    std::optional<std::string_view> query_value(std::string_view name) const;
};

struct ServiceReply {
    unsigned status = 200;
    std::string content_type = "application/json";
    std::string body;
    bool chunked = false; // framed with chunked encoding instead of Content-Length
    bool upgrade = false; // accept the WebSocket upgrade instead of answering

    static ServiceReply json(unsigned status, std::string body);
    static ServiceReply empty(unsigned status);
    // The service's error body: {"code":..,"message":..}.
    static ServiceReply error(unsigned status, std::string_view code, std::string_view message);
};

using Handler = std::function<ServiceReply(ServiceRequest const&)>;

enum class Access : std::uint8_t { open, bearer };

// Misbehaviour injected for one path (without query). A status or a body
// replaces the route's reply; then the gate, the delay and the drop shape
// how the reply goes out.
struct Fault {
    std::optional<unsigned> status;
    std::optional<std::string> body;
    std::chrono::milliseconds delay{0}; // wait before answering (mid-body with `mid_body`)
    bool drop = false;                  // close the connection instead of answering (the rest)
    bool mid_body = false;              // the delay or drop strikes after the header and half the body
    int times = -1;                     // the number of requests it applies to; -1 until cleared
    std::shared_ptr<ReplyGate> gate;    // hold the reply until the test opens this gate

    static Fault error_status(unsigned status); // no body
    static Fault error_response(unsigned status, std::string_view code, std::string_view message);
    static Fault malformed_body(unsigned status = 200);
    static Fault slow(std::chrono::milliseconds delay);
    static Fault dropped();
    static Fault dropped_mid_body();
    static Fault stalled_mid_body(std::chrono::milliseconds delay);
    // The route's own reply, once `gate` is open.
    static Fault held(std::shared_ptr<ReplyGate> gate);

    Fault once() && {
        times = 1;
        return std::move(*this);
    }
};

struct RecordedRequest {
    std::string method;
    std::string target; // path and query
    std::optional<std::string> authorization;
    std::optional<std::string> content_type;
    std::string body;
};

struct RecordedPost {
    std::int64_t conversation_id = 0;
    std::string body;
};

// What the inbox WebSocket sends when signalled.
enum class InboxFrame : std::uint8_t { text, binary, ping, close };

// Answers a command post with the messages it causes (raw VisibleMessage
// JSON, each with its "inbox_id"); they join the inbox and every inbox
// socket gets a text frame. An empty list changes nothing.
using PostResponder =
    std::function<std::vector<std::string>(std::int64_t conversation_id, std::string const& body)>;

} // namespace storvane::test_support
