#include "database/Synchronization.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "base/Try.h"
#include "database/SynchronizationFetch.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"
#include "ui/RunOn.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr FetchTexts page_texts{"unable to connect to the server", "failed to synchronize user data",
                                "the synchronization response was invalid"};

constexpr std::string_view inbox_cursor_sql =
    "SELECT last_inbox_id FROM message_sync_progress WHERE slot = 1";

std::string page_url(SyncService const& service, std::int64_t cursor) {
    return service.base_url + "/message-sync?after_inbox_id=" + std::to_string(cursor) +
           "&limit=" + std::to_string(service.page_size);
}

// Stops the other work of a group once a write fails: a page that is not
// kept needs no next page, and its pass no profiles. A failure of the other
// work leaves the write to finish, so that what is committed stays.
struct StopWhenTheWriteFails {
    net::cancellation_type_t operator()(std::exception_ptr const& failure, SyncStatus const& written) const {
        return failure || !written ? net::cancellation_type::terminal : net::cancellation_type::none;
    }
    template <class Other>
    net::cancellation_type_t operator()(std::exception_ptr const& failure, Other const&) const {
        return failure ? net::cancellation_type::terminal : net::cancellation_type::none;
    }
};

// Runs `writing` and `beside` at once, both on the pass's strand, and gives
// both results once both have ended. After a failed write the other result
// is empty: it was stopped, and how it ended does not matter.
template <class T>
net::awaitable<std::pair<SyncStatus, T>> write_beside(net::awaitable<SyncStatus> writing,
                                                      net::awaitable<T> beside) {
    auto const executor = co_await net::this_coro::executor;
    auto group =
        net::experimental::make_parallel_group(net::co_spawn(executor, std::move(writing), net::deferred),
                                               net::co_spawn(executor, std::move(beside), net::deferred));
    auto waiting = group.async_wait(StopWhenTheWriteFails{}, net::use_awaitable);
    auto [order, write_failure, written, other_failure, other] = co_await std::move(waiting);
    if (write_failure) std::rethrow_exception(write_failure);
    if (!written) co_return std::pair<SyncStatus, T>(std::move(written), T());
    if (other_failure) std::rethrow_exception(other_failure);
    co_return std::pair<SyncStatus, T>(std::move(written), std::move(other));
}

// A page as fetched, with the category changes it needs when it announces
// a change.
struct FetchedPage {
    SyncPage page;
    std::optional<domain::ProductCategoryChanges> categories;
};

// The page after `cursor`, and its category changes after `revision` (after
// the stored revision when none is given). Runs beside the previous page's
// commit: the revision after that commit is known beforehand, as only a page
// with category changes moves it, to the revision of its changes.
net::awaitable<SyncResult<FetchedPage>> fetch_page(Database const& database, SyncService const& service,
                                                   std::int64_t cursor,
                                                   std::optional<std::int64_t> revision) {
    auto fetching = fetch_sync_page(service, cursor);
    auto page = co_await std::move(fetching);
    if (!page) co_return std::unexpected(std::move(page.error()));
    FetchedPage fetched{std::move(*page), std::nullopt};
    if (std::ranges::any_of(fetched.page.reply.items, is_category_change)) {
        auto asking = fetch_product_category_changes(database, service, revision);
        auto categories = co_await std::move(asking);
        if (!categories) co_return std::unexpected(std::move(categories.error()));
        fetched.categories = std::move(*categories);
    }
    co_return fetched;
}

// Writes a page and tells the profile step about the commit. A page without
// items writes nothing.
net::awaitable<SyncStatus> commit_page(Database const& database, ProjectionEvents const& events,
                                       FetchedPage const& fetched, PageProgress& progress) {
    if (fetched.page.reply.items.empty()) co_return SyncStatus{};
    auto applied = co_await apply_sync_page(database, events, fetched.page, fetched.categories);
    if (applied) progress.committed();
    co_return applied;
}

// The page loop. The next page, with its category changes, is fetched and
// read while the current one is written: at most one page ahead, and the
// stored cursor moves only with the commit of a whole page, as the next pass
// starts from there.
net::awaitable<SyncStatus> pull_pages(Database const& database, ProjectionEvents const& events,
                                      SyncService const& service, std::int64_t cursor,
                                      PageProgress& progress) {
    // The category revision once the page being written is committed; none
    // while that is the stored one.
    std::optional<std::int64_t> revision;
    auto first = fetch_page(database, service, cursor, revision);
    auto page = co_await std::move(first);
    for (;;) {
        if (!page) co_return std::unexpected(std::move(page.error()));
        if (page->categories) revision = page->categories->next_revision;
        auto committing = commit_page(database, events, *page, progress);
        if (!page->page.reply.has_more) co_return co_await std::move(committing);
        auto fetching = fetch_page(database, service, page->page.reply.next_inbox_id, revision);
        auto both = write_beside(std::move(committing), std::move(fetching));
        auto [written, next] = co_await std::move(both);
        if (!written) co_return written;
        page = std::move(next);
    }
}

net::awaitable<SyncStatus> run_pass(Database database, ProjectionEvents events, SyncService service) {
    auto cursor = co_await read_inbox_cursor(database);
    if (!cursor) co_return std::unexpected(std::move(cursor.error()));

    // The members' profiles are fetched beside the pages, as soon as a page
    // brings members without one, and stored once the pages are done.
    auto const executor = co_await net::this_coro::executor;
    PageProgress progress(executor);
    auto pages = [&]() -> net::awaitable<SyncStatus> {
        auto pulling = pull_pages(database, events, service, *cursor, progress);
        auto pulled = co_await std::move(pulling);
        progress.finish();
        co_return pulled;
    };
    auto fetching = fetch_missing_profiles(database, service, progress);
    auto both = write_beside(pages(), std::move(fetching));
    auto [pulled, profiles] = co_await std::move(both);
    if (!pulled) co_return pulled;
    co_return co_await store_member_profiles(database, events, std::move(profiles));
}

// Cancellation reaches the pass at whatever it waits for; Asio then throws
// at the pass's next suspension, which ends here as an error value.
net::awaitable<SyncStatus> run_pass_to_its_end(Database database, ProjectionEvents events,
                                               SyncService service) {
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

net::awaitable<SyncResult<SyncPage>> fetch_sync_page(SyncService const& service, std::int64_t cursor) {
    auto fetching = fetch_body(service.http, page_url(service, cursor), service.session_token, page_texts);
    auto body = co_await std::move(fetching);
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto page = read_body(*body, &domain::parse_message_sync_response, page_texts);
    if (!page) co_return std::unexpected(std::move(page.error()));
    // A service that keeps saying "more" without moving on would hold the
    // pass (and the client's lock) for ever.
    if (page->has_more && page->next_inbox_id <= cursor)
        co_return std::unexpected(
            SyncError(std::string(page_texts.invalid), "the page does not move the inbox position forward"));
    co_return SyncPage(std::move(*page));
}

net::awaitable<SyncStatus> synchronize_user_data(Database database, ProjectionEvents events,
                                                 SyncService service) {
    // A coroutine thread of its own, so that the way the pass ends on
    // cancellation does not depend on the caller's settings; a strand, as
    // the pass's pages and profiles share its state.
    auto const caller = co_await net::this_coro::executor;
    auto const executor = net::make_strand(caller);
    // A caller whose cancellation came while it was not waiting (and that
    // does not throw on it) must not start a pass that nothing stops.
    auto const state = co_await net::this_coro::cancellation_state;
    if (state.cancelled() != net::cancellation_type::none) co_return std::unexpected(SyncError::cancelled());
    auto pass = run_pass_to_its_end(std::move(database), std::move(events), std::move(service));
    auto running = ui::run_on(executor, std::move(pass));
    co_return co_await std::move(running);
}

} // namespace storvane::database
