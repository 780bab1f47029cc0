#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mcp/McpHandler.h"
#include "mcp/Sessions.h"
#include "mcp/TaskGroup.h"

// The Model Context Protocol over streamable HTTP, apart from the sockets:
// one endpoint path, POST for the client's messages, GET to resume an
// answer's event stream, DELETE to end a session; stateful sessions named
// by the Mcp-Session-Id header. Every request is first checked for a local
// Host and Origin.
namespace storvane::mcp {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "POST", "GET", ...
    std::string target;  // path and query
    HttpHeaders headers; // names in lower case
    std::string body;

    // The first header of that (lower-case) name.
    std::optional<std::string_view> header(std::string_view name) const;
};

// A whole reply.
struct HttpReply {
    unsigned status = 200;
    HttpHeaders headers;
    std::string body;
};

// A reply that is an event stream: `prelude` (may be empty), then the
// stream's events from `position` on, as they come, until its last answer.
struct StreamReply {
    HttpHeaders headers;
    std::string prelude;
    std::shared_ptr<ResponseStream> stream;
    std::size_t position = 0;
    // The session whose client resumed the stream, among whose followed
    // streams it counts; none for a POST's own answer.
    std::shared_ptr<Session> resumed_by;
};

using HttpAnswer = std::variant<HttpReply, StreamReply>;

struct ServiceSettings {
    // The endpoint; every other path is unknown.
    std::string path = "/mcp";
    // Messages one batch may hold; a larger batch is refused whole, before
    // any of it runs, so that one POST cannot queue any number of answers.
    std::size_t batch_limit = 100;
    SessionSettings sessions;
};

class StreamableHttpService {
  public:
    // Requests run as tasks of `tasks`, on the executor that awaits
    // `handle` (a connection's strand), so that an answer is kept for its
    // stream even when the client's connection goes. Sessions use `io`.
    StreamableHttpService(ServiceSettings settings, McpHandlerFactory factory, TaskGroup& tasks,
                          boost::asio::any_io_executor io);

    boost::asio::awaitable<HttpAnswer> handle(HttpRequest request);

    // Closes the sessions idle for longer than their keep-alive.
    void expire_sessions(Clock::time_point now);
    void close_sessions();
    std::size_t session_count() const;

    ServiceSettings const& settings() const { return settings_; }

  private:
    boost::asio::awaitable<HttpAnswer> post(HttpRequest const& request);
    boost::asio::awaitable<HttpAnswer> post_batch(HttpRequest const& request, JsonValue body);
    // Answers `requests` (or, for the invalid messages among them, their
    // errors) in order on one event stream.
    boost::asio::awaitable<HttpAnswer>
    answer(std::shared_ptr<Session> session, std::vector<std::expected<RpcMessage, InvalidMessage>> requests);
    boost::asio::awaitable<HttpAnswer> initialize(RpcMessage message);
    HttpAnswer get(HttpRequest const& request);
    HttpAnswer remove(HttpRequest const& request);
    // The request's session, or the refusal when it has none or it is gone.
    std::variant<std::shared_ptr<Session>, HttpReply> session_of(HttpRequest const& request) const;
    StreamReply stream_reply(std::shared_ptr<ResponseStream> stream, std::size_t position,
                             std::string prelude) const;

    ServiceSettings const settings_;
    McpHandlerFactory const factory_;
    TaskGroup& tasks_;
    boost::asio::any_io_executor const io_;
    SessionTable sessions_;
};

} // namespace storvane::mcp
