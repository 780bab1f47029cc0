#pragma once

// A component host over a real local database: the in-memory UI host with
// the root contexts a workspace page finds above it (the database handle,
// the change registry and the toasts), a projection store to seed the
// tables, and a loopback service with a message client for the pages that
// send commands.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/ProjectionStore.h"
#include "messaging/MessageClient.h"
#include "messaging/RecordingToasts.h"
#include "support/AsyncRunner.h"
#include "support/Expected.h"
#include "support/ReplyGate.h"
#include "support/TestService.h"
#include "toast/ToastSink.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"
#include "workspace/PoolHold.h"

namespace storvane::testing {

inline constexpr char const* workspace_token = "merchant-s3cret";

class WorkspaceHost {
  public:
    WorkspaceHost() {
        host.provide_root(database);
        host.provide_root(events);
        host.provide_root(std::shared_ptr<toast::ToastSink>(toasts));
    }
    // In the program's order: the I/O threads stop first, then the database
    // workers, whose last jobs post their endings to the I/O context and to
    // the host, both still there; the members go afterwards.
    ~WorkspaceHost() {
        runner.stop();
        workers.join();
    }
    WorkspaceHost(WorkspaceHost const&) = delete;
    WorkspaceHost& operator=(WorkspaceHost const&) = delete;

    // Starts the loopback service and provides a message client for it,
    // whose requests give up after `timeout`.
    void provide_message_client(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        request_timeout = timeout;
        service = ok_service(test_support::TestService::start({workspace_token, false}));
        host.provide_root(message_client());
    }

    messaging::MessageClient message_client() {
        messaging::ServiceSettings settings{service->base_url(), service->inbox_events_url(), 500,
                                            request_timeout, std::chrono::milliseconds(100)};
        return ok(messaging::build_message_client(workspace_token, database, events, settings, runner.io()));
    }

    // Settles and waits (in real time, for the database and the service)
    // until `done()` holds. The host wakes for work posted to the interface
    // thread; what only another thread changes (a request held at the
    // service, say) is looked at every few milliseconds as well.
    bool wait(std::function<bool()> const& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (!host.run_until(done, std::chrono::milliseconds(10)))
            if (std::chrono::steady_clock::now() >= deadline) return false;
        return true;
    }
    bool wait_for_text(std::string_view text) {
        return wait([&] { return host.find_by_text(text) != nullptr; });
    }
    bool wait_for_toasts(std::size_t count) {
        return wait([&] { return toasts->messages().size() >= count; });
    }
    // Waits for a toast that starts with `prefix`, whatever else was shown:
    // two tasks that read the same rows may both fail, in either order.
    bool wait_for_toast(std::string_view prefix) {
        return wait([&] { return has_toast(prefix); });
    }
    bool has_toast(std::string_view prefix) const {
        return std::ranges::any_of(toasts->messages(),
                                   [&](std::string const& toast) { return toast.starts_with(prefix); });
    }
    // Holds the service's next reply to `path` (without query) until the
    // gate given is opened: for looking at a page while its request is in
    // flight.
    std::shared_ptr<test_support::ReplyGate> hold_next_reply(std::string path) {
        auto gate = std::make_shared<test_support::ReplyGate>();
        service->set_fault(std::move(path), test_support::Fault::held(gate).once());
        return gate;
    }
    // Keeps the database workers busy while it lives: the reads a render
    // starts wait, and the page shows its loading state for as long as the
    // test looks at it.
    PoolHold hold_database() { return PoolHold(workers, worker_count); }
    // True when `done()` never held within a short while: for what must not
    // happen, such as a reload after a change of a topic nobody follows.
    bool stays_false(std::function<bool()> const& done) {
        return !wait(done, std::chrono::milliseconds(300));
    }

    std::string html() const { return host.html(); }
    void publish(database::ProjectionTopicSet topics) { database::publish_projection_change(events, topics); }

    ui::DomNode const& button(std::string_view name) {
        auto const* node = host.find_by_role("button", name);
        if (!node) throw std::runtime_error("no button " + std::string(name) + " in " + html());
        return *node;
    }
    void click(std::string_view name) { host.click(button(name)); }

    ProjectionStore store;
    // Declared before the workers, so that it outlives them.
    test_support::AsyncRunner runner;
    static constexpr std::size_t worker_count = 2;
    boost::asio::thread_pool workers{worker_count};
    database::Database database = ok(database::Database::open(store.path(), workers.get_executor()));
    database::ProjectionEvents events;
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::unique_ptr<test_support::TestService> service;
    std::chrono::milliseconds request_timeout = std::chrono::seconds(10);
    ui::MemoryHost host;

  private:
    static std::unique_ptr<test_support::TestService>
    ok_service(std::expected<std::unique_ptr<test_support::TestService>, std::string> started) {
        if (!started) throw std::runtime_error(started.error());
        return std::move(*started);
    }
};

// The bodies of the commands the service received, in order.
inline std::vector<std::string> posted_bodies(test_support::TestService const& service) {
    std::vector<std::string> bodies;
    for (auto const& post : service.posts())
        bodies.push_back(post.body);
    return bodies;
}

} // namespace storvane::testing
