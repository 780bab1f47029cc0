#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "ui/Completion.h"
#include "ui/Executor.h"
#include "ui/Fatal.h"

namespace storvane::ui::detail {

// Where one UI task sleeps until one of the sources it watches changes.
// Lives on the UI thread; other threads reach it only through a Waker.
class WaitPoint : public std::enable_shared_from_this<WaitPoint> {
  public:
    using Handler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

    void signal() {
        if (handler_)
            complete_later(take(), boost::system::error_code());
        else
            signalled_ = true;
    }

    template <class Token> auto async_wait(Token&& token) {
        auto init = [self = shared_from_this()](Handler handler) {
            if (self->signalled_) {
                self->signalled_ = false;
                complete_later(std::move(handler), boost::system::error_code());
                return;
            }
            auto slot = handler.get_cancellation_slot();
            self->handler_ = std::move(handler);
            if (slot.is_connected())
                slot.assign([weak = std::weak_ptr(self)](boost::asio::cancellation_type) {
                    if (auto point = weak.lock(); point && point->handler_)
                        complete_later(point->take(),
                                       boost::system::error_code(boost::asio::error::operation_aborted));
                });
        };
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(std::move(init), token);
    }

  private:
    Handler take() {
        Handler handler = std::move(*handler_);
        handler_.reset();
        return handler;
    }

    std::optional<Handler> handler_;
    bool signalled_ = false;
};

// What a source keeps to wake its waiter from any thread: the wake-up is a
// step of the waiting task, so it is dropped with the task.
struct Waker {
    Executor executor;
    std::weak_ptr<WaitPoint> point;

    void wake() const {
        executor.execute([point = point] {
            if (auto p = point.lock()) p->signal();
        });
    }
};

// The executor of the calling UI task; waiting primitives serve only those.
inline Executor const& ui_executor_of(boost::asio::any_io_executor const& ex) {
    auto* ui = ex.target<Executor>();
    if (!ui) fatal("UI channels are awaited only by tasks on the UI executor");
    return *ui;
}

} // namespace storvane::ui::detail
