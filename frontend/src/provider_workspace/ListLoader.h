#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "toast/ToastSink.h"
#include "ui/Signal.h"
#include "workspace/PageLoader.h"

namespace storvane::provider_workspace {

// The cycle every list loader of the shell runs: read `query` on the
// database, replace `list` whole on success, or on failure keep it and toast
// `failure` followed by the error; clear `loading` (when there is one) after
// every read; then wait for the next accepted change and read again, until
// the subscription ends. `failure` is a literal: it must outlive the loader.
template <class T, class Query>
boost::asio::awaitable<void>
keep_list_loaded(ui::Signal<std::vector<T>> list, std::optional<ui::Signal<bool>> loading,
                 database::Database database, std::shared_ptr<toast::ToastSink> toasts, Query query,
                 std::string_view failure, database::ProjectionChangeReceiver changes) {
    // By value: g++ 12 binds a by-reference capture of a coroutine parameter
    // to the caller's argument, not to the frame's copy.
    auto pass = [list, loading, database, toasts, query, failure]() -> boost::asio::awaitable<void> {
        auto read = co_await database.run(query);
        if (read)
            list.set(std::move(*read));
        else
            toasts->push(std::string(failure) + read.error().message);
        if (loading) loading->set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

} // namespace storvane::provider_workspace
