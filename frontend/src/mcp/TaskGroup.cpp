#include "mcp/TaskGroup.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

struct Entry {
    explicit Entry(net::any_io_executor executor) : strand(std::move(executor)) {}

    net::any_io_executor strand;
    // Touched only on `strand`, once the task has been started.
    net::cancellation_signal cancel;
    bool done = false;
    // Under the group's lock: the task's cancellation slot is connected, so
    // `cancel_all` may emit on it.
    bool started = false;
};

// On the task's strand, and never after it ended: its cancellation state is
// gone by then.
void cancel_entry(std::shared_ptr<Entry> const& entry) {
    net::post(entry->strand, [entry] {
        if (!entry->done) entry->cancel.emit(net::cancellation_type::terminal);
    });
}

using Signal = net::experimental::concurrent_channel<void(boost::system::error_code)>;

} // namespace

struct TaskGroup::State {
    explicit State(net::any_io_executor executor) : io(executor), emptied(executor, 1) {}

    void finished(std::uint64_t id) {
        std::lock_guard lock(mutex);
        tasks.erase(id);
        if (tasks.empty()) emptied.try_send(boost::system::error_code{});
    }

    net::any_io_executor io;
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Entry>> tasks;
    std::uint64_t next_id = 0;
    bool closed = false;
    Signal emptied;
};

TaskGroup::TaskGroup(net::any_io_executor io) : state_(std::make_shared<State>(std::move(io))) {}

TaskGroup::~TaskGroup() {
    cancel_all();
}

bool TaskGroup::spawn(net::awaitable<void> task) {
    return spawn(net::make_strand(state_->io), std::move(task));
}

bool TaskGroup::spawn(net::any_io_executor strand, net::awaitable<void> task) {
    auto entry = std::make_shared<Entry>(std::move(strand));
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return false;
        id = state_->next_id++;
        state_->tasks.emplace(id, entry);
    }
    auto finish = [state = state_, id, entry](std::exception_ptr) {
        entry->done = true;
        state->finished(id);
    };
    // Outside the lock: spawned on the caller's own strand, the task runs at
    // once until it first waits, and it may use the group itself.
    net::co_spawn(entry->strand, std::move(task),
                  net::bind_cancellation_slot(entry->cancel.slot(), std::move(finish)));
    // Only now may a cancellation reach the slot: when `cancel_all` came in
    // between, it left this task to be cancelled here.
    std::lock_guard lock(state_->mutex);
    entry->started = true;
    if (state_->closed) cancel_entry(entry);
    return true;
}

void TaskGroup::cancel_all() {
    std::vector<std::shared_ptr<Entry>> running;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        for (auto const& [id, entry] : state_->tasks)
            if (entry->started) running.push_back(entry);
        if (state_->tasks.empty()) state_->emptied.try_send(boost::system::error_code{});
    }
    for (auto& entry : running)
        cancel_entry(entry);
}

net::awaitable<void> TaskGroup::drained() {
    auto const state = state_;
    for (;;) {
        {
            std::lock_guard lock(state->mutex);
            if (state->closed && state->tasks.empty()) co_return;
        }
        auto waiting = state->emptied.async_receive(net::use_awaitable);
        co_await std::move(waiting);
    }
}

} // namespace storvane::mcp
