#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/Try.h"
#include "database/SynchronizationFetch.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"
#include "sqlite/Transaction.h"
#include "uuid/Uuid.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr FetchTexts profile_texts{"unable to request conversation member profiles",
                                   "failed to load conversation member profiles",
                                   "the conversation member profile response was invalid"};

// Ordered, so that every pass asks in the same order.
constexpr std::string_view missing_profiles_sql =
    "SELECT DISTINCT user_id FROM conversation_member_projection "
    "WHERE profile_json IS NULL ORDER BY user_id";
// The rows added since an earlier look, while pages are still being
// written; the last look reads them all, as a row may take the place of a
// removed one below the mark.
constexpr std::string_view new_missing_profiles_sql =
    "SELECT user_id, max(rowid) FROM conversation_member_projection WHERE rowid > ?1 AND profile_json IS "
    "NULL "
    "GROUP BY user_id ORDER BY user_id";
constexpr std::string_view store_profile_sql =
    "UPDATE conversation_member_projection SET profile_json = ?1 WHERE user_id = ?2 AND profile_json IS NULL";

struct MissingProfile {
    uuid::Uuid id;         // goes into the request path, so only as a UUID
    std::string stored_id; // the rows' text, which the update must match
};

struct MissingProfiles {
    std::vector<MissingProfile> members;
    std::int64_t last_row = 0; // the highest row read
};

// The members without a profile in rows after `after_row`, or in every row.
SyncResult<MissingProfiles> read_missing_profiles(sqlite::Connection& connection,
                                                  std::optional<std::int64_t> after_row) {
    auto query = after_row ? SV_TRY(connection.prepare(new_missing_profiles_sql, *after_row))
                           : SV_TRY(connection.prepare(missing_profiles_sql));
    MissingProfiles missing{{}, after_row.value_or(0)};
    while (SV_TRY(query.step())) {
        auto text = SV_TRY(query.column_text(0));
        auto id = uuid::Uuid::parse(text);
        if (!id) return std::unexpected(SyncError(std::move(id.error()), ""));
        missing.members.push_back({*id, std::move(text)});
        if (after_row) missing.last_row = std::max(missing.last_row, SV_TRY(query.column_int64(1)));
    }
    return missing;
}

// Stores fetched profiles in one transaction; the number of rows changed.
SyncResult<std::int64_t> store_profiles(sqlite::Connection& connection,
                                        std::span<FetchedProfile const> fetched) {
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    std::int64_t changed = 0;
    for (auto const& profile : fetched)
        changed += SV_TRY(connection.execute(store_profile_sql, profile.profile_json, profile.stored_id));
    SV_CHECK(transaction.commit());
    return changed;
}

// Profiles are written a batch at a time: a commit per profile would cost
// more than the request for it.
constexpr std::size_t profiles_per_commit = 100;

net::awaitable<SyncResult<std::string>> fetch_profile(SyncService const& service, uuid::Uuid const& id) {
    // Profiles are public: this request carries no token.
    auto fetching =
        fetch_body(service.http, service.base_url + "/users/" + id.to_string(), std::nullopt, profile_texts);
    auto body = co_await std::move(fetching);
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto profile = read_body(*body, &domain::parse_user_profile, profile_texts);
    if (!profile) co_return std::unexpected(std::move(profile.error()));
    co_return domain::user_profile_to_json(*profile);
}

// Profiles asked for at once. Each is a round trip of its own: one after
// the other, a first synchronisation waited longer for them than for its
// pages.
constexpr std::size_t profiles_at_once = 8;

// Fetches the members' profiles, several at once, and adds them to
// `fetched` in the members' order. After a failure no further request is
// started; the profiles before the failed one are kept, and the failure is
// the first in that order.
net::awaitable<void> fetch_profiles(SyncService const& service, std::span<MissingProfile const> members,
                                    FetchedProfiles& fetched) {
    if (members.empty()) co_return;
    std::vector<std::optional<SyncResult<std::string>>> replies(members.size());
    std::size_t next = 0;
    bool failed = false;
    // The askers share the pass's strand, and with it these variables.
    auto ask = [&]() -> net::awaitable<void> {
        while (!failed && next < members.size()) {
            auto const index = next++;
            auto fetching = fetch_profile(service, members[index].id);
            replies[index] = co_await std::move(fetching);
            if (!*replies[index]) failed = true;
        }
    };
    auto const executor = co_await net::this_coro::executor;
    std::vector<decltype(net::co_spawn(executor, ask(), net::deferred))> askers;
    for (std::size_t i = 0; i < std::min(members.size(), profiles_at_once); ++i)
        askers.push_back(net::co_spawn(executor, ask(), net::deferred));
    auto group = net::experimental::make_parallel_group(std::move(askers));
    auto waiting = group.async_wait(net::experimental::wait_for_all(), net::use_awaitable);
    auto [order, failures] = co_await std::move(waiting);
    for (auto const& failure : failures)
        if (failure) std::rethrow_exception(failure);

    for (std::size_t index = 0; index < members.size() && replies[index]; ++index) {
        if (!*replies[index]) {
            fetched.failure = std::move(replies[index]->error());
            co_return;
        }
        fetched.profiles.push_back({members[index].stored_id, std::move(**replies[index])});
    }
}

} // namespace

PageProgress::PageProgress(net::any_io_executor executor)
    : wake_(std::move(executor), net::steady_timer::time_point::max()) {}

void PageProgress::committed() {
    ++commits_;
    wake_.cancel();
}

void PageProgress::finish() {
    finished_ = true;
    wake_.cancel();
}

net::awaitable<bool> PageProgress::wait_past(std::size_t seen) {
    auto const state = co_await net::this_coro::cancellation_state;
    // The timer never expires: a commit or the end cancels the wait.
    while (commits_ == seen && !finished_) {
        co_await wake_.async_wait(net::as_tuple(net::use_awaitable));
        if (state.cancelled() != net::cancellation_type::none) co_return false;
    }
    co_return true;
}

net::awaitable<FetchedProfiles> fetch_missing_profiles(Database const& database, SyncService const& service,
                                                       PageProgress& pages) {
    FetchedProfiles fetched;
    std::unordered_set<std::string> asked;
    std::int64_t last_row = 0;
    for (;;) {
        // A query that starts after the pages are finished sees every page.
        bool const last = pages.finished();
        auto const commits = pages.commits();
        auto const after_row = last ? std::nullopt : std::optional(last_row);
        auto read = [after_row](sqlite::Connection& connection) {
            return read_missing_profiles(connection, after_row);
        };
        auto missing = co_await database.run(read);
        if (!missing) {
            fetched.failure = std::move(missing.error());
            co_return fetched;
        }
        last_row = missing->last_row;
        std::erase_if(missing->members,
                      [&](MissingProfile const& member) { return !asked.insert(member.stored_id).second; });
        co_await fetch_profiles(service, missing->members, fetched);
        if (fetched.failure || last) co_return fetched;
        if (!co_await pages.wait_past(commits)) {
            fetched.failure = SyncError::cancelled();
            co_return fetched;
        }
    }
}

net::awaitable<SyncStatus> store_member_profiles(Database const& database, ProjectionEvents const& events,
                                                 FetchedProfiles fetched) {
    bool stored_any = false;
    std::span<FetchedProfile const> rest(fetched.profiles);
    while (!rest.empty()) {
        auto const batch = rest.first(std::min(rest.size(), profiles_per_commit));
        rest = rest.subspan(batch.size());
        auto store = [batch](sqlite::Connection& connection) { return store_profiles(connection, batch); };
        auto changed = co_await database.write(store);
        if (!changed) co_return std::unexpected(std::move(changed.error()));
        stored_any = stored_any || *changed > 0;
    }
    // What was fetched before a failure is kept, and announced with the
    // next pass that stores a profile.
    if (fetched.failure) co_return std::unexpected(std::move(*fetched.failure));
    if (stored_any)
        publish_projection_change(events,
                                  {ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers});
    co_return SyncStatus{};
}

} // namespace storvane::database
