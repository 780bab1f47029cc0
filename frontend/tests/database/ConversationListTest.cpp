#include "database/ConversationList.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "database/LocalSchema.h"
#include "support/Expected.h"

using namespace storvane;
using namespace storvane::testing;
namespace kind = domain::message_content;

namespace {

domain::VisibleMessage text(std::int64_t conversation_id, int inbox_id, int author, int minute) {
    return message(conversation_id, kind::ConversationTextSent{"hi"}, author, inbox_id, inbox_id,
                   {message_time.seconds + minute * 60, 0});
}

// The user (1) with a customer (2) in an order conversation and a manager
// (3) in a sub-order conversation, each with messages.
void seed(ProjectionStore& store) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 1, profile_json("Me"));
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_member(7, 1, profile_json("Me"));
    store.add_member(7, 2, profile_json("Bo"));
    store.add_conversation(13, subject_json("sub_order", "sub_order_id", 11));
    store.add_member(13, 1, profile_json("Me"));
    store.add_member(13, 3, profile_json("Cy"));
    store.add_message(text(7, 1, 2, 1));
    store.add_message(text(13, 2, 3, 2));
    store.add_message(text(7, 3, 1, 3));
}

struct Step {
    std::string name;
    std::function<void(ProjectionStore&)> change;
};

void execute(ProjectionStore& store, std::string const& sql) {
    ok(store.connection().execute(sql));
}

std::vector<Step> const& steps() {
    static std::vector<Step> const all{
        {"nothing changed", [](ProjectionStore&) {}},
        {"a message arrives", [](ProjectionStore& store) { store.add_message(text(13, 4, 3, 9)); }},
        {"the user's own message arrives",
         [](ProjectionStore& store) { store.add_message(text(7, 5, 1, 10)); }},
        {"a read mark comes", [](ProjectionStore& store) { store.add_read_state(13, 4); }},
        {"a read mark moves",
         [](ProjectionStore& store) {
             store.add_message(text(7, 6, 2, 11));
             execute(store,
                     "UPDATE conversation_read_state SET last_read_inbox_id = 6 WHERE conversation_id = 13");
             store.add_read_state(7, 5);
         }},
        {"a conversation is added",
         [](ProjectionStore& store) { store.add_conversation(20, store_subject("store_orders", 6)); }},
        {"a conversation closes",
         [](ProjectionStore& store) {
             execute(store, "UPDATE conversation_projection SET is_closed = 1 WHERE conversation_id = 7");
         }},
        {"a subject changes",
         [](ProjectionStore& store) {
             ok(store.connection().execute(
                 "UPDATE conversation_projection SET subject_json = ?1 WHERE conversation_id = 20",
                 subject_json("user_bills")));
         }},
        {"a context changes",
         [](ProjectionStore& store) {
             ok(store.connection().execute(
                 "UPDATE conversation_projection SET context_json = ?1 WHERE conversation_id = 7",
                 context_json({invitation_json(40, 5, 3)})));
         }},
        {"a member joins", [](ProjectionStore& store) { store.add_member(7, 4, profile_json("Al")); }},
        {"a member without a profile joins", [](ProjectionStore& store) { store.add_member(13, 5); }},
        {"a profile comes",
         [](ProjectionStore& store) {
             ok(store.connection().execute(
                 "UPDATE conversation_member_projection SET profile_json = ?1 WHERE user_id = ?2",
                 profile_json("Ed"), id_text(5)));
         }},
        {"a profile changes",
         [](ProjectionStore& store) {
             ok(store.connection().execute(
                 "UPDATE conversation_member_projection SET profile_json = ?1 WHERE user_id = ?2",
                 profile_json("Bob"), id_text(2)));
         }},
        {"a member leaves",
         [](ProjectionStore& store) {
             ok(store.connection().execute(
                 "DELETE FROM conversation_member_projection WHERE conversation_id = 13 AND user_id = ?1",
                 id_text(3)));
         }},
        {"another user signs in",
         [](ProjectionStore& store) {
             for (auto const* table :
                  {"synced_messages", "conversation_activity", "conversation_unread_by_author",
                   "conversation_projection", "conversation_member_projection", "conversation_read_state"})
                 execute(store, std::string("DELETE FROM ") + table);
         }},
        {"their conversations come",
         [](ProjectionStore& store) {
             store.add_conversation(1, subject_json("user_config"));
             store.add_member(1, 2, profile_json("Bo"));
             store.add_conversation(7, store_subject("store_orders", 5));
             store.add_member(7, 2, profile_json("Bo"));
             store.add_member(7, 1, profile_json("Me"));
             store.add_message(text(7, 1, 1, 1));
         }},
    };
    return all;
}

void expect_full_read(ProjectionStore& store, database::ConversationListMemo& memo) {
    auto const summaries = ok(database::load_conversation_summaries(store.connection()));
    auto const contacts = ok(database::load_conversation_contacts(store.connection(), summaries));
    auto const list = ok(database::load_conversation_list(store.connection(), memo));
    EXPECT_EQ(list.summaries, summaries);
    ASSERT_TRUE(list.contacts);
    EXPECT_EQ(*list.contacts, contacts);
}

TEST(ConversationList, EveryReadAfterAChangeIsTheFullRead) {
    ProjectionStore store;
    seed(store);
    database::ConversationListMemo memo;
    for (auto const& step : steps()) {
        SCOPED_TRACE(step.name);
        step.change(store);
        expect_full_read(store, memo);
    }
}

// A file of a build without the counts gets them, and their triggers, at
// its next opening.
TEST(ConversationList, AFileWithoutTheCountsGetsThemWhenOpened) {
    ProjectionStore store;
    seed(store);
    database::ConversationListMemo memo;
    expect_full_read(store, memo);
    for (auto const* trigger : {"conversations_counted_on_insert", "conversations_counted_on_update",
                                "conversations_counted_on_delete", "members_counted_on_insert",
                                "members_counted_on_update", "members_counted_on_delete"})
        execute(store, std::string("DROP TRIGGER ") + trigger);
    execute(store, "DROP TABLE projection_change_count");
    ok(database::prepare_local_schema(store.connection()));
    expect_full_read(store, memo);
    store.add_conversation(20, store_subject("store_orders", 6));
    store.add_member(20, 4, profile_json("Al"));
    expect_full_read(store, memo);
}

} // namespace
