#pragma once

#include "mcp/McpHandler.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace storvane::mcp {

using Clock = std::chrono::steady_clock;

// One set of rules for every session of a server.
struct SessionSettings {
    // A session that sees no message for this long, with no request of its
    // own under way, is closed.
    Clock::duration keep_alive = std::chrono::seconds(300);
    // The reconnection hint of the event streams: in their priming event,
    // and first on a resumed stream.
    std::chrono::milliseconds retry_interval{3000};
    // The requests of one session being answered at once; a further one
    // waits for a place.
    std::size_t channel_capacity = 16;
    // How long the events of an answered request stay for a client that
    // resumes its stream.
    Clock::duration stream_retention = std::chrono::seconds(60);
};

// The answers to the requests of one POST as an event stream: for clients
// that expect it, a priming event that gives the stream's position and the
// retry hint; then each answer as it comes. Each event carries an id
// "<stream>/<position>", which a client that lost the connection sends back
// (Last-Event-Id) to resume after it. Safe to use from any thread.
class ResponseStream {
  public:
    // A stream that ends with its `answers`-th answer.
    ResponseStream(std::uint64_t number, std::chrono::milliseconds retry_interval, bool priming,
                   std::size_t answers);

    std::uint64_t number() const { return number_; }

    // Appends an answer (a JSON-RPC message) as an event and wakes the
    // reader; nothing once every answer is in.
    void answer(std::string const& message_json);

    struct Events {
        std::vector<std::string> text; // each a whole event in SSE form
        bool finished = false;         // nothing will follow those
    };
    // The events from `position` on (0 is the first event).
    Events from(std::size_t position) const;

    // The one reader that follows the stream; called (on the finishing
    // thread) after each new event. Replaces an earlier reader.
    void follow(std::function<void()> wake);
    void unfollow();

    // "<stream>/<position>" of a Last-Event-Id, or none.
    struct Position {
        std::uint64_t stream = 0;
        std::size_t event = 0;
    };
    static std::optional<Position> parse_event_id(std::string_view id);

  private:
    std::uint64_t const number_;
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::size_t answers_left_;
    std::function<void()> wake_;
};

// One client session: its id, the protocol version it negotiated, its
// handler, its answered and running requests' streams, and when it last saw
// a message. Safe to use from any thread.
class Session {
  public:
    Session(std::string id, std::string protocol_version, std::shared_ptr<McpHandler> handler,
            boost::asio::any_io_executor io, SessionSettings const& settings, Clock::time_point now);

    std::string const& id() const { return id_; }
    std::string const& protocol_version() const { return protocol_version_; }
    std::shared_ptr<McpHandler> const& handler() const { return handler_; }

    // A message from the client (or an answer to it): the keep-alive wait
    // starts again, and streams answered long enough ago are let go.
    void touch(Clock::time_point now);

    // Waits for a place among the POSTs being answered, opens the stream of
    // their `answers` and counts them as under way until `leave`. Null when
    // the waiting was cancelled.
    boost::asio::awaitable<std::shared_ptr<ResponseStream>> enter(Clock::time_point now, std::size_t answers = 1);
    // The last answer of `stream` is in.
    void leave(ResponseStream const& stream, Clock::time_point now);

    std::shared_ptr<ResponseStream> find_stream(std::uint64_t number) const;

    bool idle_since_keep_alive(Clock::time_point now) const;
    // Lets go of the streams answered longer ago than their retention.
    void forget_old_streams(Clock::time_point now);

  private:
    struct Places;

    void drop_old_streams(Clock::time_point now); // under the lock

    std::string const id_;
    std::string const protocol_version_;
    std::shared_ptr<McpHandler> const handler_;
    SessionSettings const settings_;
    std::shared_ptr<Places> places_;
    mutable std::mutex mutex_;
    Clock::time_point last_seen_;
    std::size_t under_way_ = 0;
    std::uint64_t next_stream_ = 0;
    std::map<std::uint64_t, std::shared_ptr<ResponseStream>> streams_;
    // The answered streams by when they were answered, oldest first, so
    // that letting go of the old ones costs nothing for the others.
    std::deque<std::pair<Clock::time_point, std::uint64_t>> answered_;
};

// The sessions of one server by id.
class SessionTable {
  public:
    // A new session of the negotiated `protocol_version` under a fresh
    // random id; none when the system has no randomness to give.
    std::shared_ptr<Session> create(std::string protocol_version, std::shared_ptr<McpHandler> handler,
                                    boost::asio::any_io_executor io, SessionSettings const& settings,
                                    Clock::time_point now);
    std::shared_ptr<Session> find(std::string_view id) const;
    bool remove(std::string_view id);
    // Closes the sessions idle for longer than their keep-alive.
    void expire(Clock::time_point now);
    void clear();
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
};

} // namespace storvane::mcp
