#pragma once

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

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mcp/McpHandler.h"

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
    // What the answered streams of all sessions together may hold for
    // resuming; beyond it the oldest are let go before their time, so that
    // a flood of calls cannot grow the program's memory for a minute.
    std::size_t retained_bytes = 8 * 1024 * 1024;
    // What one stream under way may hold: an answer that would take it
    // past this is answered with an error in its place, so that a request
    // cannot make the program hold any amount of memory for its reader.
    std::size_t stream_bytes = 4 * 1024 * 1024;
    // Streams of one session resumed at once; at the bound, the one
    // followed longest is ended (its client may resume it again).
    std::size_t followed_streams = 16;
    // Sessions open at once; at the bound the one idle longest is closed
    // for a new one, and its client learns so at its next request.
    std::size_t max_sessions = 512;
};

// The answers to the requests of one POST as an event stream: for clients
// that expect it, a priming event that gives the stream's position and the
// retry hint; then each answer as it comes. Each event carries an id
// "<stream>/<position>", which a client that lost the connection sends back
// (Last-Event-Id) to resume after it. Safe to use from any thread.
class ResponseStream {
  public:
    // A stream that ends with its `answers`-th answer and holds at most
    // `byte_limit` bytes of answers.
    ResponseStream(std::uint64_t number, std::chrono::milliseconds retry_interval, bool priming,
                   std::size_t answers, std::size_t byte_limit = SessionSettings{}.stream_bytes);

    std::uint64_t number() const { return number_; }

    // Appends an answer (a JSON-RPC message) as an event and wakes the
    // readers; nothing once every answer is in. False, with nothing
    // appended, when the answer would take the stream past its byte limit
    // (unless `bounded` is false: for the small error given in its place).
    bool answer(std::string_view message_json, bool bounded = true);

    struct Events {
        // Each a whole event in SSE form, shared with every other reader:
        // the texts stay, unchanged, for as long as the stream does.
        std::vector<std::string_view> text;
        bool finished = false; // nothing will follow those
    };
    // The events from `position` on (0 is the first event).
    Events from(std::size_t position) const;

    // A reader that follows the stream: `wake` is called (on the answering
    // thread) after each new event, until `unfollow` with the number given.
    std::uint64_t follow(std::function<void()> wake);
    void unfollow(std::uint64_t reader);

    // What the stream holds in memory, near enough: its events and its own
    // bookkeeping.
    std::size_t footprint() const;

    // "<stream>/<position>" of a Last-Event-Id, or none.
    struct Position {
        std::uint64_t stream = 0;
        std::size_t event = 0;
    };
    static std::optional<Position> parse_event_id(std::string_view id);

  private:
    std::uint64_t const number_;
    std::size_t const byte_limit_;
    mutable std::mutex mutex_;
    // A deque, so that the texts readers look at stay where they are while
    // answers are appended.
    std::deque<std::string> events_;
    std::size_t bytes_ = 0;
    std::size_t answers_left_;
    std::uint64_t next_reader_ = 0;
    std::map<std::uint64_t, std::function<void()>> readers_;
};

// The streams of answered requests, of every session of one server, kept
// for clients that resume them: each for the retention time, and all of
// them within the bound in bytes, beyond which the oldest go first. Safe to
// use from any thread.
class AnsweredStreams {
  public:
    AnsweredStreams(Clock::duration retention, std::size_t byte_limit);

    // Keeps the finished `stream` of the session numbered `session`; one
    // larger than the whole bound is not kept, and takes no room from the
    // others.
    void keep(std::uint64_t session, std::shared_ptr<ResponseStream> stream, Clock::time_point now);
    std::shared_ptr<ResponseStream> find(std::uint64_t session, std::uint64_t stream) const;
    // Lets go of the streams of a session that has ended.
    void forget_session(std::uint64_t session);
    // Lets go of the streams answered longer ago than the retention time.
    void expire(Clock::time_point now);

    std::size_t bytes() const;

  private:
    using Key = std::pair<std::uint64_t, std::uint64_t>; // session, stream
    struct Kept {
        std::shared_ptr<ResponseStream> stream;
        std::size_t bytes = 0;
    };

    void drop_oldest(); // under the lock

    Clock::duration const retention_;
    std::size_t const byte_limit_;
    mutable std::mutex mutex_;
    std::map<Key, Kept> kept_;
    // The kept streams by when they were answered, oldest first, so that
    // letting go of the old ones costs nothing for the others. Streams of
    // ended sessions stay here, unkept, until they come first or outnumber
    // the kept ones.
    std::deque<std::pair<Clock::time_point, Key>> order_;
    std::size_t unkept_in_order_ = 0;
    std::size_t bytes_ = 0;
};

// One client session: its id, the protocol version it negotiated, its
// handler, its answered and running requests' streams, and when it last saw
// a message. Safe to use from any thread.
class Session {
  public:
    // `serial` names the session among those of the server whose
    // `answered` streams it shares.
    Session(std::string id, std::uint64_t serial, std::string protocol_version,
            std::shared_ptr<McpHandler> handler, std::shared_ptr<AnsweredStreams> answered,
            boost::asio::any_io_executor io, SessionSettings const& settings, Clock::time_point now);

    std::string const& id() const { return id_; }
    std::string const& protocol_version() const { return protocol_version_; }
    std::shared_ptr<McpHandler> const& handler() const { return handler_; }

    // A message from the client (or an answer to it): the keep-alive wait
    // starts again, and streams answered long enough ago are let go.
    void touch(Clock::time_point now);
    // The session has ended: its answered streams are let go, and those
    // still under way are not kept when they finish.
    void close();

    // Waits for a place among the POSTs being answered, opens the stream of
    // their `answers` and counts them as under way until `leave`. Null when
    // the waiting was cancelled.
    boost::asio::awaitable<std::shared_ptr<ResponseStream>> enter(Clock::time_point now,
                                                                  std::size_t answers = 1);
    // The last answer of `stream` is in.
    void leave(ResponseStream const& stream, Clock::time_point now);

    std::shared_ptr<ResponseStream> find_stream(std::uint64_t number) const;

    // A client follows a resumed stream until the result goes. At the bound
    // of streams followed at once, the one followed longest is given its
    // `end` (called once, under no lock of the session's).
    std::shared_ptr<void> follow(std::function<void()> end);

    bool idle_since_keep_alive(Clock::time_point now) const;
    // Since when the session has been idle: none while a request of its
    // own is under way.
    std::optional<Clock::time_point> idle_since() const;

  private:
    struct Places;
    struct Followers;

    std::string const id_;
    std::uint64_t const serial_;
    std::string const protocol_version_;
    std::shared_ptr<McpHandler> const handler_;
    std::shared_ptr<AnsweredStreams> const answered_;
    SessionSettings const settings_;
    std::shared_ptr<Places> places_;
    std::shared_ptr<Followers> followers_;
    mutable std::mutex mutex_;
    Clock::time_point last_seen_;
    std::size_t under_way_ = 0;
    std::uint64_t next_stream_ = 0;
    bool closed_ = false;
    // The streams under way; answered ones are in `answered_`.
    std::map<std::uint64_t, std::shared_ptr<ResponseStream>> streams_;
};

// The sessions of one server by id, and their answered streams.
class SessionTable {
  public:
    explicit SessionTable(SessionSettings const& settings);

    // A new session of the negotiated `protocol_version` under a fresh
    // random id; none when the system has no randomness to give. At the
    // bound of sessions the one idle longest is closed first (one with a
    // request under way only when none is idle).
    std::shared_ptr<Session> create(std::string protocol_version, std::shared_ptr<McpHandler> handler,
                                    boost::asio::any_io_executor io, Clock::time_point now);
    std::shared_ptr<Session> find(std::string_view id) const;
    bool remove(std::string_view id);
    // Closes the sessions idle for longer than their keep-alive, and lets
    // go of the streams answered longer ago than their retention.
    void expire(Clock::time_point now);
    void clear();
    std::size_t size() const;

  private:
    void close_longest_idle(); // under the lock

    SessionSettings const settings_;
    std::shared_ptr<AnsweredStreams> const answered_;
    mutable std::mutex mutex_;
    std::uint64_t next_serial_ = 0;
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
};

} // namespace storvane::mcp
