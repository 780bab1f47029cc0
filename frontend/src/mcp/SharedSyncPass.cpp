#include "mcp/SharedSyncPass.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <mutex>
#include <vector>

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

using Wake = net::experimental::concurrent_channel<void(boost::system::error_code)>;

// One pass and the calls that share it.
struct Round {
    std::vector<std::shared_ptr<Wake>> waiting;
    std::optional<database::SyncStatus> outcome; // once the pass has ended
};

} // namespace

struct SharedSyncPass::State {
    State(messaging::MessageClient client, std::size_t limit) : client(std::move(client)), limit(limit) {}

    messaging::MessageClient const client;
    std::size_t const limit;
    std::mutex mutex;
    // The round whose pass runs, and the one that the calls arriving now
    // join, which starts when it ends.
    std::shared_ptr<Round> running;
    std::shared_ptr<Round> next;
    std::size_t waiting = 0;
};

namespace {

void start(std::shared_ptr<SharedSyncPass::State> state, std::shared_ptr<Round> round);

// Runs the round's pass, wakes its calls, then starts the next round when
// calls wait for it.
net::awaitable<void> run_round(std::shared_ptr<SharedSyncPass::State> state, std::shared_ptr<Round> round) {
    auto passing = messaging::trigger_sync(state->client);
    auto outcome = co_await std::move(passing);
    std::vector<std::shared_ptr<Wake>> woken;
    std::shared_ptr<Round> next;
    {
        std::lock_guard lock(state->mutex);
        round->outcome = std::move(outcome);
        woken = std::move(round->waiting);
        state->waiting -= woken.size();
        next = std::move(state->next);
        state->running = next;
    }
    for (auto const& each : woken)
        each->try_send(boost::system::error_code{});
    if (next) start(std::move(state), std::move(next));
}

void start(std::shared_ptr<SharedSyncPass::State> state, std::shared_ptr<Round> round) {
    // The pass belongs to no single call: it runs on for the others when
    // the one that started it goes.
    auto const strand = net::make_strand(state->client.io());
    net::co_spawn(strand, run_round(std::move(state), std::move(round)), [](std::exception_ptr) {});
}

} // namespace

SharedSyncPass::SharedSyncPass(messaging::MessageClient client, std::size_t waiting_limit)
    : state_(std::make_shared<State>(std::move(client), waiting_limit)) {}

std::size_t SharedSyncPass::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting;
}

net::awaitable<std::optional<database::SyncStatus>> SharedSyncPass::run() const {
    auto const state = state_;
    auto const wake = std::make_shared<Wake>(co_await net::this_coro::executor, 1);
    std::shared_ptr<Round> round;
    bool starts = false;
    {
        std::lock_guard lock(state->mutex);
        if (state->waiting >= state->limit) co_return std::nullopt;
        ++state->waiting;
        if (!state->running) {
            round = state->running = std::make_shared<Round>();
            starts = true;
        } else {
            if (!state->next) state->next = std::make_shared<Round>();
            round = state->next;
        }
        round->waiting.push_back(wake);
    }
    if (starts) start(state, round);
    auto waking = wake->async_receive(net::as_tuple(net::use_awaitable));
    auto [ec] = co_await std::move(waking);
    if (ec) co_return std::nullopt;
    std::lock_guard lock(state->mutex);
    co_return round->outcome;
}

} // namespace storvane::mcp
