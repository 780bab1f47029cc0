#pragma once

// A local database file for the projector and query tests: the current
// layout, seed rows written with fixed statements, and every table read back
// as text rows ("7|{"type":"user_bills"}|{"active_interactions":[]}|0").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/Store.h"
#include "domain/UserProfile.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"
#include "support/TempDirectory.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

namespace storvane::testing {

enum class Table {
    conversations,
    members,
    read_state,
    current_user,
    pending_stores,
    stores,
    groups,
    notifications,
    bills,
    products,
    sub_orders,
    categories,
    messages,
};

char const* table_name(Table table);

// User and message ids by number: 7 is 00000000-0000-0000-0000-000000000007.
std::string id_text(int number);
uuid::Uuid id(int number);

// Every message of the tests was written at this instant, 0.5 s past a
// whole second; as JSON and as the projector's column text.
inline constexpr time::Timestamp message_time{1'714'557'600, 500'000'000};
inline constexpr char const* message_time_json = "2024-05-01T10:00:00.500Z";
inline constexpr char const* message_time_column = "2024-05-01T10:00:00.500+00:00";

// A message of `conversation_id`, written by user `author` when given.
domain::VisibleMessage message(std::int64_t conversation_id, domain::MessageContent content,
                               std::optional<int> author = std::nullopt, int message_id = 90,
                               std::int64_t inbox_id = 1, time::Timestamp created_at = message_time);

// Column texts the seeds and expectations share.
inline constexpr char const* empty_context = R"({"active_interactions":[]})";
inline constexpr char const* owner_metadata =
    R"({"role":"owner","scope":["read","write"],"history_policy":"full_conversation"})";
inline constexpr char const* store_json =
    R"({"platform":"etsy","name":"Juniper & Clay","url":"https://etsy.example/shop/1","direction":null})";
std::string profile_json(std::string_view display_name);
domain::UserProfile profile(std::string_view display_name);
// The store definition that store_json holds.
domain::StoreDefinition store_definition();

// Subjects as the projector writes them: {"type":"user_bills"},
// {"type":"build_store","store_id":5}, {"type":"sub_order","sub_order_id":11}.
std::string subject_json(std::string_view type);
std::string subject_json(std::string_view type, std::string_view id_key, std::int64_t id);
std::string store_subject(std::string_view type, std::int64_t store_id);

// A context holding these prompts, each as its JSON text.
std::string context_json(std::vector<std::string> const& prompts);
std::string invitation_json(int message_id, std::int64_t store_id, int invitee);
// 32 team invitations of user 3, to stores 100 to 131: a full list.
std::vector<std::string> full_of_invitations();

// One row as ProjectionStore::rows gives it: the columns joined by '|'.
template <class... Columns> std::string row(Columns const&... columns) {
    std::string text;
    auto add = [&](auto const& column) {
        if (!text.empty()) text += '|';
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(column)>>)
            text += std::to_string(column);
        else
            text += column;
    };
    (add(columns), ...);
    return text;
}

class ProjectionStore {
  public:
    ProjectionStore();

    sqlite::Connection& connection() { return connection_; }
    std::filesystem::path const& path() const { return path_; }

    void add_conversation(std::int64_t id, std::string_view subject_json,
                          std::string_view context_json = empty_context, bool closed = false);
    void add_member(std::int64_t conversation_id, int user, std::optional<std::string> profile = std::nullopt,
                    std::string_view metadata_json = owner_metadata);
    void add_current_user(std::string_view role, std::int64_t balance = 0, std::int64_t frozen = 0,
                          std::int64_t credit_limit = 0);
    // `table` is pending_stores or stores.
    void add_store(Table table, std::int64_t store_id, std::int64_t conversation_id, std::string_view status,
                   std::string_view category_ids = "[]");
    void add_group(std::int64_t group_id, std::int64_t store_id, std::string_view group_json);
    void add_bill(std::int64_t bill_id, std::string_view bill_json);
    void add_notification(int message_id, std::string_view notification_json, bool read);
    void add_product(std::int64_t product_id, std::string_view definition_json, std::string_view updated_at);
    void add_sub_order(std::int64_t sub_order_id, std::int64_t conversation_id, std::string_view status);
    void add_read_state(std::int64_t conversation_id, std::int64_t last_read_inbox_id);
    void add_category(std::int64_t category_id, std::string_view category_json);
    void add_message(domain::VisibleMessage const& message);
    // A stored message whose JSON does not read, kept under a conversation
    // when one is given, with none of the other columns beside it.
    void add_unreadable_message(std::int64_t inbox_id,
                                std::optional<std::int64_t> conversation_id = std::nullopt);

    std::vector<std::string> rows(Table table);
    std::map<Table, std::vector<std::string>> snapshot();

  private:
    TempDirectory directory_;
    std::filesystem::path path_;
    sqlite::Connection connection_;
};

} // namespace storvane::testing
