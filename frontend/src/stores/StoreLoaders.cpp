#include "stores/StoreLoaders.h"

#include "base/Try.h"
#include "database/ConversationList.h"
#include "database/StoreQueries.h"
#include "domain/Payloads.h"
#include "workspace/PageLoader.h"

namespace storvane::stores {

using workspace::follow_projection_changes;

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
    // Passes run one after another, each on one worker at a time.
    auto memo = std::make_shared<database::ConversationListMemo>();
    auto pass = [data, database, memo]() -> boost::asio::awaitable<void> {
        auto read = [memo](sqlite::Connection& connection) {
            return database::load_conversation_list(connection, *memo);
        };
        if (auto list = co_await database.run(read)) {
            data.conversations.set(std::move(list->summaries));
            if (list->contacts) data.contacts.set(std::move(*list->contacts));
        }
        data.loading.set(false);
    };
    auto cycle = follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

} // namespace storvane::stores
