/*
 * Keeps the sessions of the local agent server and the event streams that carry their answers, so
 * that a client can come back for an answer it missed. SessionTable creates and finds sessions;
 * Session::enter opens a numbered stream for a request, ResponseStream::answer adds events to it,
 * and Session::leave moves it to the AnsweredStreams that all sessions of the table share, where
 * age and total size limit it. Locks are taken in the order table, session, answered streams;
 * taking them the other way round could deadlock.
 */
#include "mcp/Sessions.h"

#include <algorithm>
#include <charconv>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <openssl/rand.h>

#include "mcp/ProtocolVersions.h"

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

// The position is the event's index in its stream, so stream 7's third event is "7/2";
// parse_event_id reads this form back.
std::string event_id(std::uint64_t stream, std::size_t position) {
    return std::to_string(stream) + "/" + std::to_string(position);
}

template <class T> std::optional<T> decimal(std::string_view text) {
    T value{};
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number in range: "12" passes, while "", "12x" and a value too
    // large for T give nullopt.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// 128 bits from the system's generator, as 32 hexadecimal digits: a session
// id is all a local program needs to use a session, so it must not be
// guessable.
std::optional<std::string> random_session_id() {
    unsigned char bytes[16];
    // RAND_bytes returns 1 only on success; on failure no id is made, and SessionTable::create
    // returns null.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // The high half of the byte comes first, so 0xa7 becomes "a7".
        id += hex[b >> 4];
        id += hex[b & 0xf];
    }
    return id;
}

} // namespace

// ---- ResponseStream ------------------------------------------------------------

ResponseStream::ResponseStream(std::uint64_t number, std::chrono::milliseconds retry_interval, bool priming,
                               std::size_t answers, std::size_t byte_limit)
    : number_(number), byte_limit_(byte_limit), answers_left_(answers) {
    // The priming event takes position 0, which moves the first answer to position 1. Stream 4
    // with a retry of 3000 ms begins "id: 4/0", "retry: 3000" and an empty data line.
    if (priming)
        events_.push_back("id: " + event_id(number, 0) +
                          "\nretry: " + std::to_string(retry_interval.count()) + "\ndata: \n\n");
}

bool ResponseStream::answer(std::string_view message_json, bool bounded) {
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard lock(mutex_);
        // Once all expected answers are in, a further one is dropped and still reported as
        // accepted.
        if (answers_left_ == 0) return true;
        // A refusal stores nothing and leaves answers_left_ as it was, so the stream still owes an
        // answer and is not finished.
        if (bounded && bytes_ + message_json.size() > byte_limit_) return false;
        // The message goes out as a single data line, so it must contain no line break. The blank
        // line after it ends the event.
        std::string event = "id: " + event_id(number_, events_.size()) + "\ndata: ";
        event.reserve(event.size() + message_json.size() + 2);
        event.append(message_json);
        event += "\n\n";
        bytes_ += event.size();
        events_.push_back(std::move(event));
        --answers_left_;
        // The wake functions are copied and called after the lock is released, because one that
        // calls back into this stream would otherwise deadlock. A reader can therefore still be
        // woken once just after unfollow returned.
        for (auto const& [reader, each] : readers_)
            wake.push_back(each);
    }
    for (auto const& each : wake)
        each();
    return true;
}

ResponseStream::Events ResponseStream::from(std::size_t position) const {
    std::lock_guard lock(mutex_);
    Events events;
    // A position past the end yields no text. `finished` is read under the same lock, so when it
    // is true the text reaches to the last event.
    for (auto k = position; k < events_.size(); ++k)
        events.text.emplace_back(events_[k]);
    events.finished = answers_left_ == 0;
    return events;
}

std::uint64_t ResponseStream::follow(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    // Only answers added from here on wake the reader. It has to call from() after following, or
    // it can miss an answer that came in between.
    readers_.emplace(next_reader_, std::move(wake));
    return next_reader_++;
}

void ResponseStream::unfollow(std::uint64_t reader) {
    std::lock_guard lock(mutex_);
    readers_.erase(reader);
}

std::size_t ResponseStream::footprint() const {
    std::lock_guard lock(mutex_);
    // The object with its place among the kept streams, and each event.
    std::size_t bytes = sizeof(ResponseStream) + 128;
    for (auto const& event : events_)
        bytes += sizeof(std::string) + event.size();
    return bytes;
}

// Checks the form only: "7/2" gives stream 7, event 2, while "7", "7/" and "7/2/1" give nullopt.
// Whether such a stream exists is for Session::find_stream to tell.
std::optional<ResponseStream::Position> ResponseStream::parse_event_id(std::string_view id) {
    auto const slash = id.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto const stream = decimal<std::uint64_t>(id.substr(0, slash));
    auto const event = decimal<std::size_t>(id.substr(slash + 1));
    if (!stream || !event) return std::nullopt;
    return Position{*stream, *event};
}

// ---- AnsweredStreams ---------------------------------------------------------------

AnsweredStreams::AnsweredStreams(Clock::duration retention, std::size_t byte_limit)
    : retention_(retention), byte_limit_(byte_limit) {}

void AnsweredStreams::keep(std::uint64_t session, std::shared_ptr<ResponseStream> stream,
                           Clock::time_point now) {
    auto const bytes = stream->footprint();
    // A stream larger than the whole limit is not kept, as making room for it would push out all
    // the others and still not be enough.
    if (bytes > byte_limit_) return;
    Key const key{session, stream->number()};
    std::lock_guard lock(mutex_);
    // A key already kept changes nothing, so its bytes and its place in the order are not counted
    // twice.
    if (!kept_.try_emplace(key, Kept{std::move(stream), bytes}).second) return;
    bytes_ += bytes;
    order_.emplace_back(now, key);
    // With a limit of 100 and streams of 60 and 30 kept, adding one of 40 makes 130; dropping the
    // 60 leaves 70 and ends the loop.
    while (bytes_ > byte_limit_)
        drop_oldest();
}

std::shared_ptr<ResponseStream> AnsweredStreams::find(std::uint64_t session, std::uint64_t stream) const {
    std::lock_guard lock(mutex_);
    auto const it = kept_.find(Key{session, stream});
    return it == kept_.end() ? nullptr : it->second.stream;
}

void AnsweredStreams::forget_session(std::uint64_t session) {
    std::lock_guard lock(mutex_);
    // Keys sort by session first and stream second, so a session's streams lie next to each other
    // from here on.
    auto it = kept_.lower_bound(Key{session, 0});
    while (it != kept_.end() && it->first.first == session) {
        bytes_ -= it->second.bytes;
        // The entry in order_ stays behind and is only counted. order_ thus holds one entry for
        // each kept stream plus unkept_in_order_ stale ones.
        ++unkept_in_order_;
        it = kept_.erase(it);
    }
    // Many sessions that come and go would otherwise leave the order
    // growing with what nobody keeps any more.
    if (unkept_in_order_ > kept_.size()) {
        std::erase_if(order_, [this](auto const& entry) { return !kept_.contains(entry.second); });
        unkept_in_order_ = 0;
    }
}

void AnsweredStreams::expire(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Streams answered at nearly the same time on two threads may come in
    // a hair out of order; the later one is then let go a hair late.
    while (!order_.empty() && now - order_.front().first >= retention_)
        drop_oldest();
}

std::size_t AnsweredStreams::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void AnsweredStreams::drop_oldest() {
    // Needs the lock held and order_ not empty.
    auto const key = order_.front().second;
    order_.pop_front();
    auto const it = kept_.find(key);
    if (it == kept_.end()) {
        // A stale entry left by forget_session: its bytes were subtracted there, so only the count
        // of stale entries goes down.
        --unkept_in_order_;
        return;
    }
    bytes_ -= it->second.bytes;
    kept_.erase(it);
}

// ---- Session -----------------------------------------------------------------------

// A bounded queue used as a counter of places: entering sends (and waits
// while the queue is full), leaving takes one out.
struct Session::Places {
    Places(net::any_io_executor io, std::size_t capacity) : queue(std::move(io), capacity) {}
    net::experimental::concurrent_channel<void(boost::system::error_code)> queue;
};

// The resumed streams a session's clients follow, the longest followed
// first.
struct Session::Followers {
    // The map's keys only grow, so its first entry is the longest follower. The bound must be at
    // least 1, because follow() takes that first entry whenever the bound is reached; the Session
    // constructor sees to it.
    explicit Followers(std::size_t bound) : bound(bound) {}

    std::size_t const bound;
    std::mutex mutex;
    std::uint64_t next = 0;
    std::map<std::uint64_t, std::function<void()>> ends;
};

Session::Session(std::string id, std::uint64_t serial, std::string protocol_version,
                 std::shared_ptr<McpHandler> handler, std::shared_ptr<AnsweredStreams> answered,
                 net::any_io_executor io, SessionSettings const& settings, Clock::time_point now)
    : id_(std::move(id)), serial_(serial), protocol_version_(std::move(protocol_version)),
      handler_(std::move(handler)), answered_(std::move(answered)), settings_(settings),
      places_(std::make_shared<Places>(std::move(io), settings.channel_capacity)),
      followers_(std::make_shared<Followers>(std::max<std::size_t>(settings.followed_streams, 1))),
      last_seen_(now) {}

void Session::touch(Clock::time_point now) {
    {
        std::lock_guard lock(mutex_);
        last_seen_ = now;
    }
    // Called after mutex_ is released; the store of answered streams has a lock of its own.
    answered_->expire(now);
}

void Session::close() {
    std::lock_guard lock(mutex_);
    // Setting the flag and forgetting the streams happen under the lock that leave() holds while
    // it keeps one. A stream is thus either kept earlier and forgotten here, or meets closed_ and
    // is not kept.
    closed_ = true;
    answered_->forget_session(serial_);
}

net::awaitable<std::shared_ptr<ResponseStream>> Session::enter(Clock::time_point now, std::size_t answers) {
    auto const places = places_;
    // A free place is taken without a trip through the executor.
    if (!places->queue.try_send(boost::system::error_code{})) {
        auto taking =
            places->queue.async_send(boost::system::error_code{}, net::as_tuple(net::use_awaitable));
        auto [ec] = co_await std::move(taking);
        // No place was taken, so a caller that gets null must not call leave().
        if (ec) co_return nullptr;
    }
    std::lock_guard lock(mutex_);
    last_seen_ = now;
    // From here the session counts as busy and is not expired for idleness, until a leave() for
    // each successful enter().
    ++under_way_;
    auto stream = std::make_shared<ResponseStream>(next_stream_++, settings_.retry_interval,
                                                   primes_event_streams(protocol_version_), answers,
                                                   settings_.stream_bytes);
    streams_.emplace(stream->number(), stream);
    co_return stream;
}

void Session::leave(ResponseStream const& stream, Clock::time_point now) {
    // Frees the place that enter() took, which lets in a request waiting on a full queue.
    places_->queue.try_receive([](boost::system::error_code) {});
    std::lock_guard lock(mutex_);
    --under_way_;
    last_seen_ = now;
    auto const it = streams_.find(stream.number());
    if (it == streams_.end()) return;
    // Takes over the reference before the erase, so that the stream lives on until it is handed to
    // the answered streams.
    auto answered = std::move(it->second);
    streams_.erase(it);
    // Under the lock, so that a session that is closing keeps nothing.
    if (closed_) return;
    answered_->keep(serial_, std::move(answered), now);
    answered_->expire(now);
}

std::shared_ptr<ResponseStream> Session::find_stream(std::uint64_t number) const {
    {
        std::lock_guard lock(mutex_);
        // The streams under way must be searched first. leave() moves a stream to the answered
        // ones under this lock, so one missing here has already arrived there; in the reverse
        // order it could slip through between the two lookups.
        if (auto const it = streams_.find(number); it != streams_.end()) return it->second;
    }
    return answered_->find(serial_, number);
}

std::shared_ptr<void> Session::follow(std::function<void()> end) {
    auto const followers = followers_;
    std::function<void()> end_longest;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(followers->mutex);
        // With a bound of 2 and followers 4 and 5, a new follower 6 pushes out 4.
        if (followers->ends.size() >= followers->bound) {
            auto const longest = followers->ends.begin();
            end_longest = std::move(longest->second);
            followers->ends.erase(longest);
        }
        number = followers->next++;
        followers->ends.emplace(number, std::move(end));
    }
    // Called without the lock, because ending a follower may release its handle, whose deleter
    // locks the same mutex.
    if (end_longest) end_longest();
    // The deleter shares ownership of the followers, so the handle may outlive the session.
    // Erasing a number that was already pushed out does nothing, as numbers are not reused.
    auto const leave = [followers, number](void*) {
        std::lock_guard lock(followers->mutex);
        followers->ends.erase(number);
    };
    // The pointer is null but the deleter still runs when the last copy goes. The handle therefore
    // tests as false even while it is in force.
    return std::shared_ptr<void>(nullptr, leave);
}

bool Session::idle_since_keep_alive(Clock::time_point now) const {
    auto const since = idle_since();
    return since && now - *since >= settings_.keep_alive;
}

std::optional<Clock::time_point> Session::idle_since() const {
    std::lock_guard lock(mutex_);
    // A session with a request under way has no idle time, however long ago it was last seen.
    if (under_way_ > 0) return std::nullopt;
    return last_seen_;
}

// ---- SessionTable --------------------------------------------------------------

SessionTable::SessionTable(SessionSettings const& settings)
    : settings_(settings),
      answered_(std::make_shared<AnsweredStreams>(settings.stream_retention, settings.retained_bytes)) {}

std::shared_ptr<Session> SessionTable::create(std::string protocol_version,
                                              std::shared_ptr<McpHandler> handler, net::any_io_executor io,
                                              Clock::time_point now) {
    auto id = random_session_id();
    if (!id) return nullptr;
    std::lock_guard lock(mutex_);
    // Makes room by closing one session, so a new client is not turned away at the limit. A
    // configured limit of 0 acts as 1.
    if (sessions_.size() >= std::max<std::size_t>(settings_.max_sessions, 1)) close_longest_idle();
    auto session = std::make_shared<Session>(*id, next_serial_++, std::move(protocol_version),
                                             std::move(handler), answered_, std::move(io), settings_, now);
    sessions_.emplace(std::move(*id), session);
    return session;
}

void SessionTable::close_longest_idle() {
    auto longest = sessions_.end();
    std::optional<Clock::time_point> longest_since;
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        auto const since = it->second->idle_since();
        // The first session visited is the fallback, so one is closed even when all are busy; an
        // idle one replaces a busy one, and a longer idle one replaces that. With A busy, B idle
        // since 10:05 and C idle since 10:02, C is chosen. The table's lock must be held.
        if (longest == sessions_.end() || (since && (!longest_since || *since < *longest_since))) {
            longest = it;
            longest_since = since;
        }
    }
    if (longest == sessions_.end()) return;
    longest->second->close();
    sessions_.erase(longest);
}

std::shared_ptr<Session> SessionTable::find(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto const it = sessions_.find(std::string(id));
    // The caller shares ownership, so a session removed meanwhile stays valid for the request that
    // is using it.
    return it == sessions_.end() ? nullptr : it->second;
}

bool SessionTable::remove(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto const it = sessions_.find(std::string(id));
    if (it == sessions_.end()) return false;
    // Closing before erasing matters because a request may still hold the session; its later
    // leave() then keeps no stream that nobody could ask for.
    it->second->close();
    sessions_.erase(it);
    return true;
}

void SessionTable::expire(Clock::time_point now) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(sessions_, [&](auto const& entry) {
            if (!entry.second->idle_since_keep_alive(now)) return false;
            // Lets go of the session's kept streams at once instead of leaving them until their
            // retention ends.
            entry.second->close();
            return true;
        });
    }
    answered_->expire(now);
}

void SessionTable::clear() {
    std::lock_guard lock(mutex_);
    // Each session is closed first, since dropping the table's references alone would leave their
    // answered streams in the shared store.
    for (auto const& [id, session] : sessions_)
        session->close();
    sessions_.clear();
}

std::size_t SessionTable::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

} // namespace storvane::mcp
