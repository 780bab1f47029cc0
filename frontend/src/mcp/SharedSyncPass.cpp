#include "mcp/SharedSyncPass.h"

#include <mutex>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

using Wake = net::experimental::concurrent_channel<void(boost::system::error_code)>;

// One pass and the calls that share it. One of them runs it, in its own
// coroutine, so that the pass is cancelled with the call that runs it.
struct Round {
    std::vector<std::shared_ptr<Wake>> waiting;  // the others, until woken
    std::shared_ptr<Wake> leader;                // the one told to run it
    std::optional<database::SyncStatus> outcome; // once the pass has ended
};

} // namespace

struct SharedSyncPass::State {
    State(messaging::MessageClient client, std::size_t limit) : client(std::move(client)), limit(limit) {}

    // Under the lock: the first call still waiting in the running round is
    // to run it; with none, the next round runs instead. Gives whom to
    // wake.
    std::shared_ptr<Wake> hand_on() {
        for (;;) {
            if (!running) return nullptr;
            if (!running->waiting.empty()) {
                running->leader = running->waiting.front();
                running->waiting.erase(running->waiting.begin());
                return running->leader;
            }
            running = std::move(next);
            next = nullptr;
        }
    }

    messaging::MessageClient const client;
    std::size_t const limit;
    std::mutex mutex;
    // The round whose pass runs, and the one that the calls arriving now
    // join, which starts when it ends.
    std::shared_ptr<Round> running;
    std::shared_ptr<Round> next;
    std::size_t waiting = 0;
};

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
    bool leads = false;
    {
        std::lock_guard lock(state->mutex);
        if (state->waiting >= state->limit) co_return std::nullopt;
        ++state->waiting;
        if (!state->running) {
            round = state->running = std::make_shared<Round>();
            round->leader = wake;
            leads = true;
        } else {
            if (!state->next) state->next = std::make_shared<Round>();
            round = state->next;
            round->waiting.push_back(wake);
        }
    }
    if (!leads) {
        auto waking = wake->async_receive(net::as_tuple(net::use_awaitable));
        auto [ec] = co_await std::move(waking);
        std::shared_ptr<Wake> successor;
        {
            std::lock_guard lock(state->mutex);
            if (round->outcome) co_return round->outcome;
            leads = !ec;
            if (ec) {
                // Gone before its round ran: when it was told to run it,
                // another call of the round (or the next round) runs.
                --state->waiting;
                std::erase(round->waiting, wake);
                if (round->leader == wake) successor = state->hand_on();
            }
        }
        if (successor) successor->try_send(boost::system::error_code{});
        if (!leads) co_return std::nullopt;
    }

    auto passing = messaging::trigger_sync(state->client);
    auto outcome = co_await std::move(passing);
    std::vector<std::shared_ptr<Wake>> woken;
    std::shared_ptr<Wake> successor;
    {
        std::lock_guard lock(state->mutex);
        round->outcome = outcome;
        woken = std::move(round->waiting);
        round->waiting.clear();
        state->waiting -= woken.size() + 1;
        state->running = std::move(state->next);
        state->next = nullptr;
        successor = state->hand_on();
    }
    for (auto const& each : woken)
        each->try_send(boost::system::error_code{});
    if (successor) successor->try_send(boost::system::error_code{});
    co_return outcome;
}

} // namespace storvane::mcp
