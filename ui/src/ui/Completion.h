#pragma once

#include <utility>

#include <boost/asio/associated_executor.hpp>

namespace storvane::ui::detail {

// Completes a waiting operation through its handler's own executor. On the
// UI executor that is never inline: the waiter resumes as a fresh step of its
// task, which the task's switch can still refuse.
template <class Handler, class... Args> void complete_later(Handler handler, Args... args) {
    handler.get_cancellation_slot().clear();
    auto ex = boost::asio::get_associated_executor(handler);
    ex.execute([handler = std::move(handler), ... args = std::move(args)]() mutable {
        std::move(handler)(std::move(args)...);
    });
}

} // namespace storvane::ui::detail
