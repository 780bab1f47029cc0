#pragma once

#include <utility>

#include <boost/asio/awaitable.hpp>

#include "database/ProjectionEvents.h"
#include "database/ProjectionTopic.h"
#include "ui/Hooks.h"

// How a page keeps what it shows in step with the local tables: a loader
// task, started once when the page mounts, reads the tables, writes the
// page's signals, and reads again after every projection change that its
// topic filter accepts.
namespace storvane::workspace {

// Starts `loader(changes)` once, after the first render, as a task of the
// calling component (it ends with the component). `changes` is a
// subscription to `topics` made as the task starts, before the loader's
// first read, so that a change published during that read wakes its first
// wait. Later renders neither restart the task nor subscribe again.
//
//   use_page_loader({ProjectionTopic::Stores}, [rows, database](database::ProjectionChangeReceiver changes) {
//       return load_rows(rows, database, std::move(changes));
//   });
template <class Loader> void use_page_loader(database::ProjectionTopicSet topics, Loader loader) {
    auto const& events = ui::use_context<database::ProjectionEvents>();
    ui::use_task([events, topics, loader = std::move(loader)]() mutable -> boost::asio::awaitable<void> {
        auto running = loader(database::subscribe_projection_changes(events, topics));
        co_await std::move(running);
    });
}

// The loader cycle: `pass()` (an awaitable<void>), then a wait for the next
// accepted change, then the next pass, until the subscription ends. However
// many changes arrive during a pass, one further pass follows.
//
// With g++ 12, name the call before awaiting it:
//   auto cycle = follow_projection_changes(std::move(changes), [..]() -> awaitable<void> {...});
//   co_await std::move(cycle);
template <class Pass>
boost::asio::awaitable<void> follow_projection_changes(database::ProjectionChangeReceiver changes,
                                                       Pass pass) {
    for (;;) {
        co_await pass();
        auto change = co_await database::wait_for_projection_change(changes);
        if (!change) co_return;
    }
}

} // namespace storvane::workspace
