#include "mcp/StreamableHttp.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <boost/asio/this_coro.hpp>

#include "mcp/AllowedHosts.h"
#include "mcp/JsonRpc.h"
#include "mcp/ProtocolVersions.h"

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

constexpr std::string_view session_header = "mcp-session-id";

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The media type of a Content-Type or Accept entry, without parameters.
std::string essence(std::string_view media) {
    return lower(trim(media.substr(0, media.find(';'))));
}

// Whether an Accept header admits `type` ("text/event-stream").
bool accepts(std::optional<std::string_view> accept, std::string_view type) {
    if (!accept) return false;
    auto const group = std::string(type.substr(0, type.find('/'))) + "/*";
    std::string_view rest = *accept;
    while (!rest.empty()) {
        auto const comma = rest.find(',');
        auto const entry = essence(rest.substr(0, comma));
        if (entry == type || entry == group || entry == "*/*") return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// Refusals of the transport carry a JSON-RPC error that answers no request.
HttpReply refusal(unsigned status, std::int32_t code, std::string_view message) {
    HttpReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = write_rpc_error(json::Value(), RpcError{code, std::string(message)});
    return reply;
}

HttpReply bad_request(std::string_view message) {
    return refusal(400, rpc_code::server_error, message);
}

HttpReply empty(unsigned status) {
    HttpReply reply;
    reply.status = status;
    return reply;
}

// A POST's invalid message, answered with the id it carried when that could
// be read.
HttpReply invalid(InvalidMessage const& message) {
    HttpReply reply;
    reply.status = 400;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = write_rpc_error(message.id, message.error);
    return reply;
}

// The protocol version an initialize result names; the default when the
// result names none.
std::string negotiated_version(std::string_view result_json) {
    auto const result = parse_json_value(result_json);
    auto const* version = result ? result->find("protocolVersion") : nullptr;
    if (!version || version->kind() != json::Value::Kind::string)
        return std::string(default_protocol_version);
    return version->as_string();
}

// What a POST asks to be answered, in order: its requests, and the invalid
// messages of a batch, which are answered with their errors.
using Answerable = std::expected<RpcMessage, InvalidMessage>;

json::Value const& id_of(Answerable const& each) {
    return each ? each->id : each.error().id;
}

// Counts a POST's requests as under way for as long as its task runs, and
// answers each of them on the stream even when the handler ends without an
// outcome.
class UnderWay {
  public:
    UnderWay(std::shared_ptr<Session> session, std::shared_ptr<ResponseStream> stream,
             std::vector<json::Value> ids)
        : session_(std::move(session)), stream_(std::move(stream)), ids_(std::move(ids)) {}
    UnderWay(UnderWay&&) = default;
    UnderWay(UnderWay const&) = delete;
    ~UnderWay() {
        if (!session_) return;
        auto const now = Clock::now();
        for (auto k = answered_; k < ids_.size(); ++k)
            stream_->answer(write_rpc_error(ids_[k], RpcError{rpc_code::internal_error, "Internal error"}),
                            false);
        session_->leave(*stream_, now);
    }

    // The answer to the next request, in the order of `ids`; one too large
    // for the stream is answered with an error instead.
    void answer(std::string const& message_json) {
        if (!stream_->answer(message_json))
            stream_->answer(
                write_rpc_error(ids_[answered_], RpcError{rpc_code::internal_error,
                                                          "Internal error: the answer is too large"}),
                false);
        if (++answered_ < ids_.size()) return;
        session_->leave(*stream_, Clock::now());
        session_.reset();
    }

  private:
    std::shared_ptr<Session> session_;
    std::shared_ptr<ResponseStream> stream_;
    std::vector<json::Value> ids_;
    std::size_t answered_ = 0;
};

// One after the other: a batch's answers come in the order of its requests.
net::awaitable<void> answer_requests(std::shared_ptr<McpHandler> handler, std::vector<Answerable> requests,
                                     UnderWay under_way) {
    for (auto& each : requests) {
        if (!each) {
            under_way.answer(write_rpc_error(each.error().id, each.error().error));
            continue;
        }
        auto handling = handler->handle_request(std::move(each->method), std::move(each->params));
        auto outcome = co_await std::move(handling);
        under_way.answer(outcome ? write_rpc_result(each->id, *outcome)
                                 : write_rpc_error(each->id, outcome.error()));
    }
}

} // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    auto const it = std::ranges::find(headers, name, &HttpHeaders::value_type::first);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

StreamableHttpService::StreamableHttpService(ServiceSettings settings, McpHandlerFactory factory,
                                             TaskGroup& tasks, net::any_io_executor io)
    : settings_(std::move(settings)), factory_(std::move(factory)), tasks_(tasks), io_(std::move(io)),
      sessions_(settings_.sessions) {}

net::awaitable<HttpAnswer> StreamableHttpService::handle(HttpRequest request) {
    // Before anything else: a request that a web page could have sent never
    // reaches a session.
    auto const host = request.header("host");
    auto const hosts =
        std::ranges::count(request.headers, std::string_view("host"), &HttpHeaders::value_type::first);
    if (!host || hosts != 1 || !is_allowed_host(*host))
        co_return refusal(403, rpc_code::server_error, "Forbidden: Host not allowed");
    // Two Origin headers, like two Host headers, leave open which one a
    // browser meant: the first is no safer a guess than the last.
    auto const origins =
        std::ranges::count(request.headers, std::string_view("origin"), &HttpHeaders::value_type::first);
    if (origins > 1 || !is_allowed_origin(request.header("origin")))
        co_return refusal(403, rpc_code::server_error, "Forbidden: Origin not allowed");

    auto const path = std::string_view(request.target).substr(0, request.target.find('?'));
    if (path != settings_.path) co_return refusal(404, rpc_code::server_error, "Not Found");

    if (request.method != "POST" && request.method != "GET" && request.method != "DELETE") {
        auto reply = refusal(405, rpc_code::server_error, "Method Not Allowed");
        reply.headers.emplace_back("Allow", "GET, POST, DELETE");
        co_return reply;
    }
    if (auto const version = request.header("mcp-protocol-version");
        version && !is_supported_protocol_version(trim(*version)))
        co_return bad_request("Bad Request: Unsupported protocol version");

    if (request.method == "GET") co_return get(request);
    if (request.method == "DELETE") co_return remove(request);
    auto posting = post(request);
    co_return co_await std::move(posting);
}

net::awaitable<HttpAnswer> StreamableHttpService::post(HttpRequest const& request) {
    auto const accept = request.header("accept");
    if (!accepts(accept, "application/json") || !accepts(accept, "text/event-stream"))
        co_return refusal(406, rpc_code::server_error,
                          "Not Acceptable: Client must accept both application/json and text/event-stream");
    auto const content_type = request.header("content-type");
    if (!content_type || essence(*content_type) != "application/json")
        co_return refusal(415, rpc_code::server_error,
                          "Unsupported Media Type: Content-Type must be application/json");

    auto body = parse_json_value(request.body);
    if (!body) co_return refusal(400, rpc_code::parse_error, "Parse error: " + body.error().to_string());
    if (body->is_array() && request.header(session_header)) {
        auto batching = post_batch(request, std::move(*body));
        co_return co_await std::move(batching);
    }
    auto message = read_rpc_message(std::move(*body));
    if (!message) co_return invalid(message.error());

    if (message->kind == RpcMessage::Kind::request && message->method == "initialize") {
        if (request.header(session_header))
            co_return refusal(400, rpc_code::invalid_request,
                              "Invalid Request: initialize must not carry a session id");
        auto initializing = initialize(std::move(*message));
        co_return co_await std::move(initializing);
    }

    auto found = session_of(request);
    if (auto* refused = std::get_if<HttpReply>(&found)) co_return std::move(*refused);
    auto session = std::get<std::shared_ptr<Session>>(std::move(found));

    if (message->kind != RpcMessage::Kind::request) {
        // Notifications ("notifications/initialized" included) and the
        // client's responses need no answer and change nothing here: a
        // session serves from its initialize on.
        session->touch(Clock::now());
        co_return empty(202);
    }
    std::vector<Answerable> requests;
    requests.emplace_back(std::move(*message));
    auto answering = answer(std::move(session), std::move(requests));
    co_return co_await std::move(answering);
}

net::awaitable<HttpAnswer> StreamableHttpService::post_batch(HttpRequest const& request, JsonValue body) {
    auto found = session_of(request);
    if (auto* refused = std::get_if<HttpReply>(&found)) co_return std::move(*refused);
    auto session = std::get<std::shared_ptr<Session>>(std::move(found));
    if (!takes_batches(session->protocol_version())) {
        auto const refused = read_rpc_message(std::move(body));
        co_return invalid(refused.error());
    }
    auto elements = body.take_elements();
    if (elements.empty())
        co_return invalid(
            {json::Value(), RpcError{rpc_code::invalid_request, "Invalid Request: an empty batch"}});
    if (elements.size() > settings_.batch_limit)
        co_return invalid({json::Value(), RpcError{rpc_code::invalid_request,
                                                   "Invalid Request: a batch holds at most " +
                                                       std::to_string(settings_.batch_limit) + " messages"}});

    // Each message of a batch stands alone: an invalid one is answered with
    // its error, and notifications and responses need no answer.
    std::vector<Answerable> requests;
    for (auto& element : elements) {
        auto message = read_rpc_message(std::move(element));
        if (message && message->kind != RpcMessage::Kind::request) continue;
        if (message && message->method == "initialize") {
            requests.emplace_back(std::unexpect, message->id,
                                  RpcError{rpc_code::invalid_request,
                                           "Invalid Request: initialize must not be part of a batch"});
            continue;
        }
        requests.push_back(std::move(message));
    }
    session->touch(Clock::now());
    if (requests.empty()) co_return empty(202);
    auto answering = answer(std::move(session), std::move(requests));
    co_return co_await std::move(answering);
}

net::awaitable<HttpAnswer> StreamableHttpService::answer(std::shared_ptr<Session> session,
                                                         std::vector<Answerable> requests) {
    auto entering = session->enter(Clock::now(), requests.size());
    auto stream = co_await std::move(entering);
    if (!stream) co_return refusal(503, rpc_code::server_error, "Service Unavailable");
    std::vector<json::Value> ids;
    ids.reserve(requests.size());
    for (auto const& each : requests)
        ids.push_back(id_of(each));
    UnderWay under_way(session, stream, std::move(ids));
    auto task = answer_requests(session->handler(), std::move(requests), std::move(under_way));
    // On the caller's strand: an answer that is ready at once then leaves
    // from the thread that read the request, without waking another.
    auto const strand = co_await net::this_coro::executor;
    if (!tasks_.spawn(strand, std::move(task)))
        co_return refusal(503, rpc_code::server_error, "Service Unavailable");
    co_return stream_reply(std::move(stream), 0, "");
}

net::awaitable<HttpAnswer> StreamableHttpService::initialize(RpcMessage message) {
    auto handler = factory_();
    auto handling = handler->handle_request(message.method, std::move(message.params));
    auto outcome = co_await std::move(handling);
    if (!outcome) {
        // No session comes of a refused start.
        HttpReply reply;
        reply.headers = {{"Content-Type", "application/json"}};
        reply.body = write_rpc_error(message.id, outcome.error());
        co_return reply;
    }
    auto const now = Clock::now();
    auto session = sessions_.create(negotiated_version(*outcome), std::move(handler), io_, now);
    if (!session) co_return refusal(500, rpc_code::internal_error, "Internal Server Error");
    auto entering = session->enter(now);
    auto stream = co_await std::move(entering);
    if (!stream) co_return refusal(503, rpc_code::server_error, "Service Unavailable");
    stream->answer(write_rpc_result(message.id, *outcome), false);
    session->leave(*stream, now);
    auto reply = stream_reply(std::move(stream), 0, "");
    reply.headers.emplace_back("Mcp-Session-Id", session->id());
    co_return reply;
}

HttpAnswer StreamableHttpService::get(HttpRequest const& request) {
    if (!accepts(request.header("accept"), "text/event-stream"))
        return refusal(406, rpc_code::server_error, "Not Acceptable: Client must accept text/event-stream");
    // The server sends nothing of its own accord: only an answer's stream
    // can be followed, by resuming it.
    auto const last_event = request.header("last-event-id");
    if (!last_event) {
        auto reply = refusal(405, rpc_code::server_error,
                             "Method Not Allowed: the server opens no event stream of its own");
        reply.headers.emplace_back("Allow", "POST, DELETE");
        return reply;
    }
    auto found = session_of(request);
    if (auto* refused = std::get_if<HttpReply>(&found)) return std::move(*refused);
    auto const& session = std::get<std::shared_ptr<Session>>(found);
    session->touch(Clock::now());

    auto const position = ResponseStream::parse_event_id(trim(*last_event));
    if (!position) return bad_request("Bad Request: malformed Last-Event-Id");
    auto stream = session->find_stream(position->stream);
    if (!stream) return refusal(404, rpc_code::server_error, "Not Found: no such event stream");
    // A stream delivered whole is resumed all the same, and ends after its
    // retry hint: a client that resumes waits for an event stream.
    auto const retry = std::to_string(settings_.sessions.retry_interval.count());
    auto const next = position->event + (position->event < std::numeric_limits<std::size_t>::max());
    auto reply = stream_reply(std::move(stream), next, "retry: " + retry + "\n\n");
    reply.resumed_by = session;
    return reply;
}

HttpAnswer StreamableHttpService::remove(HttpRequest const& request) {
    auto const id = request.header(session_header);
    if (!id) return bad_request("Bad Request: Mcp-Session-Id header is required");
    if (!sessions_.remove(trim(*id))) return refusal(404, rpc_code::session_not_found, "Session not found");
    return empty(200);
}

std::variant<std::shared_ptr<Session>, HttpReply>
StreamableHttpService::session_of(HttpRequest const& request) const {
    auto const id = request.header(session_header);
    if (!id) return bad_request("Bad Request: Mcp-Session-Id header is required");
    auto session = sessions_.find(trim(*id));
    if (!session) return refusal(404, rpc_code::session_not_found, "Session not found");
    return session;
}

StreamReply StreamableHttpService::stream_reply(std::shared_ptr<ResponseStream> stream, std::size_t position,
                                                std::string prelude) const {
    StreamReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    reply.prelude = std::move(prelude);
    reply.stream = std::move(stream);
    reply.position = position;
    return reply;
}

void StreamableHttpService::expire_sessions(Clock::time_point now) {
    sessions_.expire(now);
}

void StreamableHttpService::close_sessions() {
    sessions_.clear();
}

std::size_t StreamableHttpService::session_count() const {
    return sessions_.size();
}

} // namespace storvane::mcp
