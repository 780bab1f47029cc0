#pragma once

// The steps of a synchronisation pass, each its own asynchronous operation.
// They borrow their arguments: the pass awaits each step before its
// arguments go.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "database/SyncedMessages.h"
#include "database/Synchronization.h"
#include "domain/Replies.h"
#include "domain/VisibleMessage.h"

namespace storvane::database {

// A product-categories-changed message only says that the category cache
// is stale; the pass fetches the changes instead of keeping it.
inline bool is_category_change(domain::VisibleMessage const& message) {
    return std::holds_alternative<domain::message_content::ProductCategoriesChanged>(message.content);
}

// Column 0 of the first row of `sql` as an integer; 0 when there is no row.
boost::asio::awaitable<SyncResult<std::int64_t>> read_progress(Database const& database,
                                                               std::string_view sql);

// The stored inbox position after which the next page starts; 0 when none
// is stored.
boost::asio::awaitable<SyncResult<std::int64_t>> read_inbox_cursor(Database const& database);

// A page of the inbox as the pass writes it: the service's reply, and for
// each of its messages the row that is stored, made while the page is read
// so that its transaction holds the write lock for the database work alone.
// Category signals have empty rows.
struct SyncPage {
    domain::MessageSyncResponse reply;
    std::vector<SyncedMessageRow> rows;

    SyncPage() = default;
    explicit SyncPage(domain::MessageSyncResponse read);
};

// The page of the inbox after `cursor`, fetched and read. A page that asks
// for more without moving past `cursor` is refused: the pass would ask for
// it again and again.
boost::asio::awaitable<SyncResult<SyncPage>> fetch_sync_page(SyncService const& service, std::int64_t cursor);

// The category changes after `revision`, or when none is given after the
// stored category revision.
boost::asio::awaitable<SyncResult<domain::ProductCategoryChanges>>
fetch_product_category_changes(Database const& database, SyncService const& service,
                               std::optional<std::int64_t> revision = std::nullopt);

// Writes one non-empty page in one immediate transaction, then publishes
// the topics it changed.
boost::asio::awaitable<SyncStatus>
apply_sync_page(Database const& database, ProjectionEvents const& events, SyncPage const& page,
                std::optional<domain::ProductCategoryChanges> const& categories);

// How far the pages of a pass have got, for the profile step that runs
// beside them. Both sides run on the pass's strand.
class PageProgress {
  public:
    explicit PageProgress(boost::asio::any_io_executor executor);

    // A page has been committed: its members may lack a profile.
    void committed();
    // No page will be committed any more.
    void finish();

    std::size_t commits() const { return commits_; }
    bool finished() const { return finished_; }

    // Waits until a page is committed after the first `seen` ones, or the
    // pages are finished; at once when that has happened already. False when
    // the wait was cancelled instead.
    boost::asio::awaitable<bool> wait_past(std::size_t seen);

  private:
    std::size_t commits_ = 0;
    bool finished_ = false;
    boost::asio::steady_timer wake_;
};

struct FetchedProfile {
    std::string stored_id; // the rows' user id, which the update must match
    std::string profile_json;
};

// The profiles fetched for members who had none, and the failure that
// stopped the fetching, if one did.
struct FetchedProfiles {
    std::vector<FetchedProfile> profiles;
    std::optional<SyncError> failure;
};

// Fetches, one request at a time, the profile of every member who has none:
// those without one when it starts, then those of each committed page, until
// the pages are finished and the members after the last page are done. Each
// user is asked for once. Stops at the first failure, keeping what came
// before it.
boost::asio::awaitable<FetchedProfiles>
fetch_missing_profiles(Database const& database, SyncService const& service, PageProgress& pages);

// Stores the fetched profiles, a batch per transaction, and then gives the
// fetching's failure, if any. The member topics are published when a
// profile was stored and the fetching did not fail.
boost::asio::awaitable<SyncStatus>
store_member_profiles(Database const& database, ProjectionEvents const& events, FetchedProfiles fetched);

} // namespace storvane::database
