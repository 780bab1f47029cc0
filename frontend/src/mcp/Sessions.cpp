#include "mcp/Sessions.h"

#include "mcp/ProtocolVersions.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <openssl/rand.h>

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

std::string event_id(std::uint64_t stream, std::size_t position) {
    return std::to_string(stream) + "/" + std::to_string(position);
}

template <class T> std::optional<T> decimal(std::string_view text) {
    T value{};
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// 128 bits from the system's generator, as 32 hexadecimal digits: a session
// id is all a local program needs to use a session, so it must not be
// guessable.
std::optional<std::string> random_session_id() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 0xf];
    }
    return id;
}

} // namespace

// ---- ResponseStream ------------------------------------------------------------

ResponseStream::ResponseStream(std::uint64_t number, std::chrono::milliseconds retry_interval, bool priming,
                               std::size_t answers)
    : number_(number), answers_left_(answers) {
    if (priming)
        events_.push_back("id: " + event_id(number, 0) + "\nretry: " + std::to_string(retry_interval.count()) +
                          "\ndata: \n\n");
}

void ResponseStream::answer(std::string const& message_json) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (answers_left_ == 0) return;
        events_.push_back("id: " + event_id(number_, events_.size()) + "\ndata: " + message_json + "\n\n");
        --answers_left_;
        wake = wake_;
    }
    if (wake) wake();
}

ResponseStream::Events ResponseStream::from(std::size_t position) const {
    std::lock_guard lock(mutex_);
    Events events;
    for (auto k = position; k < events_.size(); ++k) events.text.push_back(events_[k]);
    events.finished = answers_left_ == 0;
    return events;
}

void ResponseStream::follow(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void ResponseStream::unfollow() {
    std::lock_guard lock(mutex_);
    wake_ = nullptr;
}

std::optional<ResponseStream::Position> ResponseStream::parse_event_id(std::string_view id) {
    auto const slash = id.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto const stream = decimal<std::uint64_t>(id.substr(0, slash));
    auto const event = decimal<std::size_t>(id.substr(slash + 1));
    if (!stream || !event) return std::nullopt;
    return Position{*stream, *event};
}

// ---- Session -----------------------------------------------------------------------

// A bounded queue used as a counter of places: entering sends (and waits
// while the queue is full), leaving takes one out.
struct Session::Places {
    Places(net::any_io_executor io, std::size_t capacity) : queue(std::move(io), capacity) {}
    net::experimental::concurrent_channel<void(boost::system::error_code)> queue;
};

Session::Session(std::string id, std::string protocol_version, std::shared_ptr<McpHandler> handler,
                 net::any_io_executor io, SessionSettings const& settings, Clock::time_point now)
    : id_(std::move(id)), protocol_version_(std::move(protocol_version)), handler_(std::move(handler)),
      settings_(settings),
      places_(std::make_shared<Places>(std::move(io), settings.channel_capacity)), last_seen_(now) {}

void Session::touch(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    last_seen_ = now;
    drop_old_streams(now);
}

net::awaitable<std::shared_ptr<ResponseStream>> Session::enter(Clock::time_point now, std::size_t answers) {
    auto const places = places_;
    // A free place is taken without a trip through the executor.
    if (!places->queue.try_send(boost::system::error_code{})) {
        auto taking = places->queue.async_send(boost::system::error_code{}, net::as_tuple(net::use_awaitable));
        auto [ec] = co_await std::move(taking);
        if (ec) co_return nullptr;
    }
    std::lock_guard lock(mutex_);
    last_seen_ = now;
    ++under_way_;
    auto stream = std::make_shared<ResponseStream>(next_stream_++, settings_.retry_interval,
                                                   primes_event_streams(protocol_version_), answers);
    streams_.emplace(stream->number(), stream);
    co_return stream;
}

void Session::leave(ResponseStream const& stream, Clock::time_point now) {
    places_->queue.try_receive([](boost::system::error_code) {});
    std::lock_guard lock(mutex_);
    --under_way_;
    last_seen_ = now;
    // Streams answered at nearly the same time on two threads may come in
    // a hair out of order; the later one is then let go a hair late.
    answered_.emplace_back(now, stream.number());
    drop_old_streams(now);
}

std::shared_ptr<ResponseStream> Session::find_stream(std::uint64_t number) const {
    std::lock_guard lock(mutex_);
    auto const it = streams_.find(number);
    return it == streams_.end() ? nullptr : it->second;
}

bool Session::idle_since_keep_alive(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    return under_way_ == 0 && now - last_seen_ >= settings_.keep_alive;
}

void Session::forget_old_streams(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    drop_old_streams(now);
}

void Session::drop_old_streams(Clock::time_point now) {
    while (!answered_.empty() && now - answered_.front().first >= settings_.stream_retention) {
        streams_.erase(answered_.front().second);
        answered_.pop_front();
    }
}

// ---- SessionTable --------------------------------------------------------------

std::shared_ptr<Session> SessionTable::create(std::string protocol_version, std::shared_ptr<McpHandler> handler,
                                              net::any_io_executor io, SessionSettings const& settings,
                                              Clock::time_point now) {
    auto id = random_session_id();
    if (!id) return nullptr;
    auto session = std::make_shared<Session>(*id, std::move(protocol_version), std::move(handler), std::move(io),
                                             settings, now);
    std::lock_guard lock(mutex_);
    sessions_.emplace(std::move(*id), session);
    return session;
}

std::shared_ptr<Session> SessionTable::find(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto const it = sessions_.find(std::string(id));
    return it == sessions_.end() ? nullptr : it->second;
}

bool SessionTable::remove(std::string_view id) {
    std::lock_guard lock(mutex_);
    return sessions_.erase(std::string(id)) > 0;
}

void SessionTable::expire(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [&](auto const& entry) { return entry.second->idle_since_keep_alive(now); });
    for (auto const& [id, session] : sessions_) session->forget_old_streams(now);
}

void SessionTable::clear() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

std::size_t SessionTable::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

} // namespace storvane::mcp
