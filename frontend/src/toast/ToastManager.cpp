/*
 * Shows notices for a limited time. A push appends to the shared list and spawns a task that
 * sleeps for the lifetime and then erases the toast by its id. The manager is a handle, so the
 * contexts, the sink and the waiting tasks each hold a copy and still change one list.
 */
#include "toast/ToastManager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/Hooks.h"
#include "ui/Sleep.h"

namespace storvane::toast {

void ToastManager::push(std::string message) {
    auto const id = next_toast_id();
    list_.update([&](std::vector<Toast>& toasts) { toasts.push_back(Toast{std::move(message), id}); });
    // The manager and the id are captured by value, as the caller's handle may be a temporary, as
    // in push_toast.
    removals_.spawn([manager = *this, id]() { return dismiss_toast_later(manager, id); });
}

ToastManager& new_toast_manager(ui::Clock::duration lifetime) {
    auto list = ui::use_signal(std::vector<Toast>());
    auto removals = ui::use_tasks();
    auto& manager =
        ui::use_context_provider<ToastManager>([&] { return ToastManager(list, removals, lifetime); });
    ui::use_context_provider<std::shared_ptr<ToastSink>>(
        [&]() -> std::shared_ptr<ToastSink> { return std::make_shared<ToastManager>(manager); });
    return manager;
}

void push_toast(ToastManager const& manager, std::string message) {
    // The handle is copied: push is not const, the list it writes is shared.
    ToastManager(manager).push(std::move(message));
}

void push_toast_text(ToastManager const& manager, std::string_view message) {
    push_toast(manager, std::string(message));
}

boost::asio::awaitable<void> dismiss_toast_later(ToastManager manager, std::uint64_t id) {
    co_await ui::sleep_for(manager.lifetime());
    // Erases by id, not by position, since other toasts may have come or gone during the wait.
    manager.toasts().update([id](std::vector<Toast>& toasts) {
        std::erase_if(toasts, [id](Toast const& toast) { return toast.id == id; });
    });
}

} // namespace storvane::toast
