/*
 * Fetches the product category changes that follow a revision, which either the caller supplies or
 * the stored progress row provides. The revision goes into the request's query, and the body that
 * comes back is parsed into the changes. Nothing is written here: the new revision is stored in
 * the same transaction as the categories by the step that writes the page.
 */
#include "database/SynchronizationFetch.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr FetchTexts category_texts{"unable to connect to the product category service",
                                    "failed to synchronize product categories",
                                    "the product category response was invalid"};

constexpr std::string_view category_revision_sql =
    "SELECT last_revision FROM product_category_sync_progress WHERE slot = 1";

} // namespace

net::awaitable<SyncResult<domain::ProductCategoryChanges>>
fetch_product_category_changes(Database const& database, SyncService const& service,
                               std::optional<std::int64_t> known_revision) {
    // Read outside any page transaction: the page's write lock is taken only
    // once the changes are here.
    SyncResult<std::int64_t> revision = known_revision.value_or(0);
    // A given revision wins, even 0, and spares the database read; without a stored row the
    // request asks for changes after revision 0.
    if (!known_revision) {
        auto reading = read_progress(database, category_revision_sql);
        revision = co_await std::move(reading);
    }
    if (!revision) co_return std::unexpected(std::move(revision.error()));

    auto fetching = fetch_body(
        service.http, service.base_url + "/product-categories?after_revision=" + std::to_string(*revision),
        service.session_token, category_texts);
    auto body = co_await std::move(fetching);
    if (!body) co_return std::unexpected(std::move(body.error()));
    co_return read_body(*body, &domain::parse_product_category_changes, category_texts);
}

} // namespace storvane::database
