#include "database/SynchronizationFetch.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"
#include "sqlite/Transaction.h"
#include "uuid/Uuid.h"

#include <vector>

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr FetchTexts profile_texts{"unable to request conversation member profiles",
                                   "failed to load conversation member profiles",
                                   "the conversation member profile response was invalid"};

constexpr std::string_view missing_profiles_sql =
    "SELECT DISTINCT user_id FROM conversation_member_projection WHERE profile_json IS NULL";
constexpr std::string_view store_profile_sql =
    "UPDATE conversation_member_projection SET profile_json = ?1 WHERE user_id = ?2 AND profile_json IS NULL";

struct MissingProfile {
    uuid::Uuid id;          // goes into the request path, so only as a UUID
    std::string stored_id;  // the rows' text, which the update must match
};

SyncResult<std::vector<MissingProfile>> read_missing_profiles(sqlite::Connection& connection) {
    auto query = SV_TRY(connection.prepare(missing_profiles_sql));
    std::vector<MissingProfile> missing;
    while (SV_TRY(query.step())) {
        auto text = SV_TRY(query.column_text(0));
        auto id = uuid::Uuid::parse(text);
        if (!id) return std::unexpected(SyncError(std::move(id.error()), ""));
        missing.push_back({*id, std::move(text)});
    }
    return missing;
}

struct FetchedProfile {
    std::string stored_id;
    std::string profile_json;
};

// Stores fetched profiles in one transaction; the number of rows changed.
SyncResult<std::int64_t> store_profiles(sqlite::Connection& connection, std::vector<FetchedProfile> const& fetched) {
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

} // namespace

net::awaitable<SyncStatus> fill_member_profiles(Database const& database, ProjectionEvents const& events,
                                                SyncService const& service) {
    auto missing = co_await database.run(read_missing_profiles);
    if (!missing) co_return std::unexpected(std::move(missing.error()));

    bool stored_any = false;
    std::vector<FetchedProfile> fetched;
    // Keeps what has been fetched, also when a later request fails.
    auto const flush = [&]() -> net::awaitable<SyncStatus> {
        auto store = [&fetched](sqlite::Connection& connection) { return store_profiles(connection, fetched); };
        auto changed = co_await database.run(store);
        fetched.clear();
        if (!changed) co_return std::unexpected(std::move(changed.error()));
        stored_any = stored_any || *changed > 0;
        co_return SyncStatus{};
    };

    for (auto const& member : *missing) {
        // Profiles are public: this request carries no token.
        auto fetching =
            fetch_body(service.http, service.base_url + "/users/" + member.id.to_string(), std::nullopt, profile_texts);
        auto body = co_await std::move(fetching);
        auto profile = body ? read_body(*body, &domain::parse_user_profile, profile_texts)
                            : SyncResult<domain::UserProfile>(std::unexpected(std::move(body.error())));
        if (!profile) {
            if (!fetched.empty()) (void)co_await flush();
            co_return std::unexpected(std::move(profile.error()));
        }
        fetched.push_back({member.stored_id, domain::user_profile_to_json(*profile)});
        if (fetched.size() == profiles_per_commit) {
            auto stored = co_await flush();
            if (!stored) co_return stored;
        }
    }
    if (!fetched.empty()) {
        auto stored = co_await flush();
        if (!stored) co_return stored;
    }
    if (stored_any)
        publish_projection_change(events, {ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers});
    co_return SyncStatus{};
}

} // namespace storvane::database
