#include "stores/StoreLoaders.h"

#include "base/Try.h"
#include "database/StoreQueries.h"
#include "domain/Payloads.h"
#include "workspace/PageLoader.h"

namespace storvane::stores {

using workspace::follow_projection_changes;

namespace {

// The conversations, and the contacts found through the same summaries:
// contacts that do not read leave the conversations shown.
struct ConversationList {
    std::vector<database::ConversationSummary> summaries;
    database::StoreResult<std::vector<database::ConversationContact>> contacts;
};

database::StoreResult<ConversationList> read_conversation_list(sqlite::Connection& connection) {
    auto summaries = SV_TRY(database::load_conversation_summaries(connection));
    auto contacts = database::load_conversation_contacts(connection, summaries);
    return ConversationList{std::move(summaries), std::move(contacts)};
}

} // namespace

database::StoreResult<std::vector<domain::StoreGroup>> load_store_groups(sqlite::Connection& connection,
                                                                         std::int64_t store_id) {
    std::vector<domain::StoreGroup> groups;
    auto query = SV_TRY(connection.prepare(
        "SELECT group_json FROM store_group_projection WHERE store_id = ?1 ORDER BY group_id", store_id));
    while (SV_TRY(query.step()))
        groups.push_back(SV_TRY(domain::parse_store_group_column(SV_TRY(query.column_text_view(0)))));
    return groups;
}

boost::asio::awaitable<void> load_store_overview(StoreOverviewData data, database::Database database,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 std::int64_t conversation_id, std::int64_t store_id,
                                                 database::ProjectionChangeReceiver changes) {
    auto pass = [data, database, toasts, conversation_id, store_id]() -> boost::asio::awaitable<void> {
        auto read_members = [conversation_id](sqlite::Connection& connection) {
            return database::load_conversation_members(connection, conversation_id);
        };
        auto read_groups = [store_id](sqlite::Connection& connection) {
            return load_store_groups(connection, store_id);
        };
        auto members = co_await database.run(read_members);
        auto groups = co_await database.run(read_groups);
        auto categories = co_await database.run(&database::load_product_categories);
        auto viewer = co_await database.run(&database::load_current_user_id);
        database::StoreError const* failure = !members      ? &members.error()
                                              : !groups     ? &groups.error()
                                              : !categories ? &categories.error()
                                              : !viewer     ? &viewer.error()
                                                            : nullptr;
        if (failure) {
            toasts->push("Unable to load the store overview: " + failure->message);
            co_return;
        }
        data.members.set(std::move(*members));
        data.groups.set(std::move(*groups));
        data.product_categories.set(std::move(*categories));
        data.current_user_id.set(*viewer);
    };
    auto cycle = follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

boost::asio::awaitable<void> load_store_workspace(StoreWorkspaceData data, database::Database database,
                                                  database::ProjectionChangeReceiver changes) {
    auto pass = [data, database]() -> boost::asio::awaitable<void> {
        if (auto list = co_await database.run(&read_conversation_list)) {
            data.conversations.set(std::move(list->summaries));
            if (list->contacts) data.contacts.set(std::move(*list->contacts));
        }
        data.loading.set(false);
    };
    auto cycle = follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

} // namespace storvane::stores
