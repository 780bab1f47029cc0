#include "database/Synchronization.h"

#include "async/RunOn.h"
#include "database/SynchronizationFetch.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr FetchTexts page_texts{"unable to connect to the server", "failed to synchronize user data",
                                "the synchronization response was invalid"};

constexpr std::string_view inbox_cursor_sql = "SELECT last_inbox_id FROM message_sync_progress WHERE slot = 1";

std::string page_url(SyncService const& service, std::int64_t cursor) {
    return service.base_url + "/message-sync?after_inbox_id=" + std::to_string(cursor) +
           "&limit=" + std::to_string(service.page_size);
}

net::awaitable<SyncStatus> run_pass(Database database, ProjectionEvents events, SyncService service) {
    auto cursor = co_await read_inbox_cursor(database);
    if (!cursor) co_return std::unexpected(std::move(cursor.error()));

    for (;;) {
        auto fetching = fetch_body(service.http, page_url(service, *cursor), service.session_token, page_texts);
        auto body = co_await std::move(fetching);
        if (!body) co_return std::unexpected(std::move(body.error()));
        auto page = read_body(*body, &domain::parse_message_sync_response, page_texts);
        if (!page) co_return std::unexpected(std::move(page.error()));
        // A service that keeps saying "more" without moving on would hold the
        // pass (and the client's lock) for ever.
        if (page->has_more && page->next_inbox_id <= *cursor)
            co_return std::unexpected(SyncError(std::string(page_texts.invalid),
                                                "the page does not move the inbox position forward"));

        std::optional<domain::ProductCategoryChanges> categories;
        if (std::ranges::any_of(page->items, is_category_change)) {
            auto fetched = co_await fetch_product_category_changes(database, service);
            if (!fetched) co_return std::unexpected(std::move(fetched.error()));
            categories = std::move(*fetched);
        }
        if (!page->items.empty()) {
            auto applied = co_await apply_sync_page(database, events, *page, categories);
            if (!applied) co_return applied;
        }
        *cursor = page->next_inbox_id;
        if (!page->has_more) break;
    }

    co_return co_await fill_member_profiles(database, events, service);
}

// Cancellation reaches the pass at whatever it waits for; Asio then throws
// at the pass's next suspension, which ends here as an error value.
net::awaitable<SyncStatus> run_pass_to_its_end(Database database, ProjectionEvents events, SyncService service) {
    try {
        auto pass = run_pass(std::move(database), std::move(events), std::move(service));
        co_return co_await std::move(pass);
    } catch (boost::system::system_error const& error) {
        if (error.code() != net::error::operation_aborted) throw;
    }
    co_return std::unexpected(SyncError::cancelled());
}

} // namespace

net::awaitable<SyncResult<std::int64_t>> read_progress(Database const& database, std::string_view sql) {
    auto read = [sql](sqlite::Connection& connection) -> SyncResult<std::int64_t> {
        auto query = SV_TRY(connection.prepare(sql));
        if (!SV_TRY(query.step())) return 0;
        return SV_TRY(query.column_int64(0));
    };
    co_return co_await database.run(read);
}

net::awaitable<SyncResult<std::int64_t>> read_inbox_cursor(Database const& database) {
    return read_progress(database, inbox_cursor_sql);
}

net::awaitable<SyncStatus> synchronize_user_data(Database database, ProjectionEvents events, SyncService service) {
    // A coroutine thread of its own, so that the way the pass ends on
    // cancellation does not depend on the caller's settings.
    auto const executor = co_await net::this_coro::executor;
    // A caller whose cancellation came while it was not waiting (and that
    // does not throw on it) must not start a pass that nothing stops.
    auto const state = co_await net::this_coro::cancellation_state;
    if (state.cancelled() != net::cancellation_type::none) co_return std::unexpected(SyncError::cancelled());
    auto pass = run_pass_to_its_end(std::move(database), std::move(events), std::move(service));
    auto running = async::run_on(executor, std::move(pass));
    co_return co_await std::move(running);
}

} // namespace storvane::database
