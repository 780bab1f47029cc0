#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "toast/Toast.h"
#include "toast/ToastSink.h"
#include "ui/SchedulerCore.h"
#include "ui/Signal.h"
#include "ui/Tasks.h"

namespace storvane::toast {

// The notices on screen: a copyable handle on one list signal, oldest toast
// first. Copies share the list. Every push starts its own timed removal.
//
// The removals are tasks of the component that made the manager (the root
// component), not of the component that pushes: a toast pushed by a page
// that is left, or by a workspace that is closed by signing out, still goes
// after its lifetime instead of staying until the window closes.
//
// UI thread only, like the signal it holds; the tasks that push through the
// ToastSink face run there too.
class ToastManager final : public ToastSink {
  public:
    ToastManager(ui::Signal<std::vector<Toast>> list, ui::TaskScope removals, ui::Clock::duration lifetime)
        : list_(std::move(list)), removals_(std::move(removals)), lifetime_(lifetime) {}

    // push_toast.
    void push(std::string message) override;

    // The visible toasts; reading it while rendering subscribes the reader.
    ui::Signal<std::vector<Toast>> const& toasts() const { return list_; }
    ui::Clock::duration lifetime() const { return lifetime_; }

    friend bool operator==(ToastManager const& a, ToastManager const& b) { return a.list_ == b.list_; }

  private:
    ui::Signal<std::vector<Toast>> list_;
    ui::TaskScope removals_;
    ui::Clock::duration lifetime_;
};

// The root component's hook: on its first render, makes the list (empty)
// and provides the manager to everything below, as a context of type
// ToastManager and as one of type std::shared_ptr<ToastSink> (for tasks
// that take a sink); each toast then stays `lifetime`.
ToastManager& new_toast_manager(ui::Clock::duration lifetime);

// Appends a toast with the next id and starts its removal. Cannot fail.
void push_toast(ToastManager const& manager, std::string message);
void push_toast_text(ToastManager const& manager, std::string_view message);

// Waits the manager's lifetime, then removes every toast with this id (one
// write of the list, even when nothing is left to remove).
boost::asio::awaitable<void> dismiss_toast_later(ToastManager manager, std::uint64_t id);

} // namespace storvane::toast
