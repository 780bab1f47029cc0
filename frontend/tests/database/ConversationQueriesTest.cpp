#include "database/ConversationQueries.h"

#include <functional>
#include <future>
#include <map>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/mp11/algorithm.hpp>
#include <gtest/gtest.h>

#include "PrintTopics.h"
#include "ProjectionStore.h"
#include "base/Try.h"
#include "domain/Payloads.h"
#include "support/Expected.h"

namespace asio = boost::asio;
using namespace storvane;
using namespace storvane::testing;
using database::ConversationSummary;
namespace kind = domain::message_content;
namespace subject = domain::conversation_subject;

namespace {

time::Timestamp at_minute(int minute) {
    return {message_time.seconds + minute * 60, 0};
}

// A displayed message; its message id is its inbox id.
domain::VisibleMessage text(std::int64_t conversation_id, int inbox_id, std::optional<int> author,
                            int minute) {
    return message(conversation_id, kind::ConversationTextSent{"hi"}, author, inbox_id, inbox_id,
                   at_minute(minute));
}

domain::VisibleMessage member_added(std::int64_t conversation_id, int inbox_id, int minute) {
    return message(conversation_id, kind::ConversationMemberAdded{id(5), {}}, {}, inbox_id, inbox_id,
                   at_minute(minute));
}

ConversationSummary summary(std::int64_t id, domain::ConversationSubject subject, std::uint64_t unread,
                            std::optional<int> last_minute) {
    std::optional<time::Timestamp> last;
    if (last_minute) last = at_minute(*last_minute);
    return {id, std::move(subject), {}, false, unread, last};
}

class ConversationQueries : public ::testing::Test {
  protected:
    // User 1 is the viewer: the member of configuration conversation 1.
    void viewer_1() {
        store.add_conversation(1, subject_json("user_config"));
        store.add_member(1, 1);
    }

    ProjectionStore store;
};

TEST_F(ConversationQueries, NoConversationGivesAnEmptyList) {
    store.add_message(text(7, 1, 2, 0));
    EXPECT_TRUE(ok(database::load_conversation_summaries(store.connection())).empty());
}

TEST_F(ConversationQueries, SummariesCountUnreadMessagesAndComeLatestFirst) {
    viewer_1();
    store.add_conversation(3, subject_json("user_notifications"));
    store.add_conversation(7, store_subject("store_orders", 5), context_json({invitation_json(70, 5, 1)}),
                           true);
    store.add_conversation(9, store_subject("store_default", 5));
    store.add_read_state(7, 40);
    // Conversation 7: read up to 40; 41 and the one without author are
    // unread; the viewer's own never counts; a member change is not shown
    // and neither counts nor moves the time.
    store.add_message(text(7, 40, 2, 0));
    store.add_message(text(7, 41, 2, 5));
    store.add_message(text(7, 42, 1, 6));
    store.add_message(member_added(7, 43, 60));
    store.add_message(text(7, 44, std::nullopt, 7));
    // Conversation 9 was active at the same time, 12 is not projected.
    store.add_message(text(9, 45, 3, 7));
    store.add_message(text(12, 46, 3, 90));
    // Conversation 3 has nothing shown: after every conversation that has.
    store.add_message(member_added(3, 47, 120));

    auto summaries = ok(database::load_conversation_summaries(store.connection()));

    auto seven = summary(7, subject::StoreOrders{5}, 2, 7);
    seven.is_closed = true;
    seven.context.active_interactions.push_back(
        domain::conversation_interaction::StoreTeamInvitation{id(70), 5, id(1)});
    std::vector<ConversationSummary> const expected = {
        summary(9, subject::StoreDefault{5}, 1, 7),
        seven,
        summary(3, subject::UserNotifications{}, 0, std::nullopt),
        summary(1, subject::UserConfig{}, 0, std::nullopt),
    };
    EXPECT_EQ(summaries, expected);
}

// The list takes the latest time from what is kept beside the messages:
// within a second, and beyond the years of four digits, it is still the
// latest instant.
TEST_F(ConversationQueries, TheLatestMessageIsTheLatestInstant) {
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_conversation(9, store_subject("store_orders", 6));
    time::Timestamp const whole{message_time.seconds, 0};
    time::Timestamp const half = message_time;
    time::Timestamp const far{253'402'300'800 + 86'400, 0}; // the year 10000
    store.add_message(message(7, kind::ConversationTextSent{"a"}, 2, 1, 1, half));
    store.add_message(message(7, kind::ConversationTextSent{"b"}, 2, 2, 2, whole));
    store.add_message(message(9, kind::ConversationTextSent{"c"}, 2, 3, 3, far));
    store.add_message(message(9, kind::ConversationTextSent{"d"}, 2, 4, 4, whole));
    // Before 1970, and in a fraction of a second.
    store.add_conversation(11, store_subject("store_orders", 7));
    time::Timestamp const early{-1, 500'000'000};
    store.add_message(message(11, kind::ConversationTextSent{"e"}, 2, 5, 5, early));

    auto summaries = ok(database::load_conversation_summaries(store.connection()));
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0].conversation_id, 9);
    EXPECT_EQ(summaries[0].last_message_at, far);
    EXPECT_EQ(summaries[1].last_message_at, half);
    EXPECT_EQ(summaries[2].last_message_at, early);
}

// Without a known viewer, messages without an author count as the
// viewer's own, and every message with an author counts.
TEST_F(ConversationQueries, WithoutAViewerOnlyMessagesWithAnAuthorAreUnread) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_message(text(7, 1, std::nullopt, 0));
    store.add_message(text(7, 2, 1, 1));
    store.add_message(text(7, 3, 2, 2));

    auto summaries = ok(database::load_conversation_summaries(store.connection()));
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].conversation_id, 7);
    EXPECT_EQ(summaries[0].unread_count, 2u);
}

// Of several members of the configuration conversation, the lowest id is
// the viewer.
TEST_F(ConversationQueries, TheViewerIsTheLowestMemberOfTheConfigurationConversation) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 3);
    store.add_member(1, 1);
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_message(text(7, 1, 1, 0));
    store.add_message(text(7, 2, 3, 1));

    auto summaries = ok(database::load_conversation_summaries(store.connection()));
    ASSERT_EQ(summaries[0].conversation_id, 7);
    EXPECT_EQ(summaries[0].unread_count, 1u);
}

// The unread counts of every conversation with displayed messages, worked
// out from the messages one by one: after the read position where there is
// one, else every message from the inbox less the viewer's own. The viewer
// is the lowest member of the configuration conversation 1.
std::map<std::int64_t, std::uint64_t> unread_counted_one_by_one(sqlite::Connection& connection) {
    std::optional<std::string> viewer;
    {
        auto query = ok(connection.prepare(
            "SELECT min(user_id) FROM conversation_member_projection WHERE conversation_id = 1"));
        if (ok(query.step())) viewer = ok(query.column_optional_text(0));
    }
    std::map<std::int64_t, std::uint64_t> counts;
    auto query = ok(connection.prepare(
        "SELECT a.conversation_id, CASE WHEN r.last_read_inbox_id IS NOT NULL THEN (SELECT count(*) FROM "
        "synced_messages m WHERE m.conversation_id = a.conversation_id AND m.displayed = 1 AND m.inbox_id > "
        "r.last_read_inbox_id AND m.author_user_id IS NOT ?1) ELSE (SELECT count(*) FROM synced_messages m "
        "WHERE m.conversation_id = a.conversation_id AND m.displayed = 1 AND m.inbox_id > 0) - (SELECT "
        "count(*) FROM synced_messages m WHERE m.conversation_id = a.conversation_id AND m.displayed = 1 AND "
        "m.inbox_id > 0 AND m.author_user_id IS ?1) END FROM conversation_activity a LEFT JOIN "
        "conversation_read_state r ON r.conversation_id = a.conversation_id",
        viewer));
    while (ok(query.step()))
        counts[ok(query.column_int64(0))] = static_cast<std::uint64_t>(ok(query.column_int64(1)));
    return counts;
}

// The counts kept beside the activity stay those of the messages through a
// history of arrivals, read marks and viewers, checked after every step.
TEST_F(ConversationQueries, KeptUnreadCountsAreThoseOfTheMessagesAfterEveryStep) {
    viewer_1();
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_conversation(9, store_subject("store_default", 5));
    store.add_conversation(11, store_subject("store_orders", 6));
    store.add_conversation(13, store_subject("store_orders", 7));
    auto& connection = store.connection();
    auto mark_read = [&](std::int64_t conversation_id) {
        ok(database::mark_conversation_read(connection, database::ProjectionEvents(), conversation_id));
    };
    struct Step {
        char const* name;
        std::function<void()> apply;
    };
    Step const steps[] = {
        {"messages arrive before any read mark",
         [&] {
             store.add_message(text(7, 10, 2, 0));
             store.add_message(text(7, 11, 1, 1));
             store.add_message(text(9, 12, std::nullopt, 2));
             store.add_message(text(9, 13, 3, 3));
         }},
        {"a conversation is read", [&] { mark_read(7); }},
        {"messages arrive after the read mark",
         [&] {
             store.add_message(text(7, 14, 2, 4));
             store.add_message(text(7, 15, 1, 5));
             store.add_message(text(7, 16, std::nullopt, 6));
         }},
        {"a message arrives out of order, before the read mark",
         [&] { store.add_message(text(7, 5, 2, 7)); }},
        {"the read mark moves", [&] { mark_read(7); }},
        {"a read mark is stored where there was none", [&] { store.add_read_state(9, 12); }},
        {"a message that is not shown arrives after the mark",
         [&] { store.add_message(member_added(7, 20, 8)); }},
        {"messages of inbox id 0 or below arrive",
         [&] {
             store.add_message(text(11, 0, 2, 9));
             store.add_message(text(11, -4, 2, 10));
             store.add_message(text(9, -1, 2, 11));
             store.add_message(text(11, 21, 2, 12));
         }},
        {"a conversation of messages below the inbox is read at its position",
         [&] {
             store.add_message(text(13, -7, 2, 13));
             mark_read(13);
             store.add_message(text(13, -6, 2, 14));
             store.add_message(text(13, 22, 1, 15));
         }},
        {"a message of a conversation that is not projected arrives",
         [&] { store.add_message(text(12, 23, 2, 16)); }},
        {"the viewer changes",
         [&] {
             ok(connection.execute("DELETE FROM conversation_member_projection WHERE conversation_id = 1"));
             store.add_member(1, 2);
         }},
        {"there is no viewer",
         [&] {
             ok(connection.execute("DELETE FROM conversation_member_projection WHERE conversation_id = 1"));
         }},
        {"a read mark is deleted",
         [&] {
             store.add_member(1, 1);
             ok(connection.execute("DELETE FROM conversation_read_state WHERE conversation_id = 7"));
         }},
    };
    for (auto const& step : steps) {
        step.apply();
        auto const counted = unread_counted_one_by_one(connection);
        std::map<std::int64_t, std::uint64_t> kept;
        std::map<std::int64_t, std::uint64_t> expected;
        for (auto const& summary : ok(database::load_conversation_summaries(connection))) {
            kept[summary.conversation_id] = summary.unread_count;
            auto const found = counted.find(summary.conversation_id);
            expected[summary.conversation_id] = found == counted.end() ? 0 : found->second;
        }
        EXPECT_EQ(kept, expected) << step.name;
    }
}

TEST_F(ConversationQueries, AViewerIdThatIsNoUuidFailsTheSummaries) {
    store.add_conversation(1, subject_json("user_config"));
    ok(store.connection().execute("INSERT INTO conversation_member_projection (conversation_id, user_id, "
                                  "metadata_json) VALUES (1, 'someone', '{}')"));
    auto summaries = database::load_conversation_summaries(store.connection());
    ASSERT_FALSE(summaries);
    EXPECT_EQ(summaries.error().message, uuid::Uuid::parse("someone").error());
}

// The list reads what is kept beside each message, not its text.
TEST_F(ConversationQueries, AnUnreadableMessageFailsTheConversationsMessagesButNotTheList) {
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_message(text(7, 1, 2, 0));
    store.add_unreadable_message(2, 7);

    auto messages = database::load_conversation_messages(store.connection(), 7);
    ASSERT_FALSE(messages);
    EXPECT_FALSE(messages.error().message.empty());
    EXPECT_EQ(ok(database::load_conversation_summaries(store.connection())),
              std::vector<ConversationSummary>{summary(7, subject::StoreOrders{5}, 1, 0)});
}

TEST_F(ConversationQueries, ConversationMessagesAreItsDisplayedOnesInInboxOrder) {
    store.add_message(text(12, 9, 2, 0));
    store.add_message(member_added(12, 3, 0));
    store.add_message(text(7, 4, 2, 0));
    store.add_message(text(12, 2, std::nullopt, 0));

    auto messages = ok(database::load_conversation_messages(store.connection(), 12));
    std::vector<domain::VisibleMessage> const expected = {text(12, 2, std::nullopt, 0), text(12, 9, 2, 0)};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(ok(database::load_synced_messages(store.connection())).size(), 4u);
    EXPECT_TRUE(ok(database::load_conversation_messages(store.connection(), 99)).empty());
}

// What reading every stored message and keeping one conversation's
// displayed ones gives.
database::StoreResult<std::vector<domain::VisibleMessage>> full_read(sqlite::Connection& connection,
                                                                     std::int64_t conversation_id) {
    auto messages = SV_TRY(database::load_synced_messages(connection));
    std::erase_if(messages, [&](auto const& message) {
        return message.conversation_id != conversation_id ||
               !database::is_displayed_message_kind(message.content);
    });
    return messages;
}

// The conversation's read through the index gives what the full read gives,
// except that text which does not read fails the reads of its own
// conversation only; a row whose conversation is not known yet may be any
// conversation's.
TEST_F(ConversationQueries, TheIndexedReadGivesWhatTheFullReadGives) {
    // Inbox order, not time or insertion order; ties in time keep it.
    store.add_message(text(7, 9, 2, 0));
    store.add_message(text(7, 3, 2, 5));
    store.add_message(text(7, 4, std::nullopt, 5));
    store.add_message(text(7, 5, 2, 5));
    store.add_message(member_added(7, 6, 1));
    store.add_message(member_added(8, 7, 1));
    store.add_message(text(8, 8, 1, 1));
    store.add_message(text(12, 2, 2, 0)); // no projected conversation
    std::map<std::int64_t, std::vector<domain::VisibleMessage>> before;
    for (std::int64_t conversation : {7, 8, 12, 99}) {
        before[conversation] = ok(database::load_conversation_messages(store.connection(), conversation));
        EXPECT_EQ(before[conversation], ok(full_read(store.connection(), conversation))) << conversation;
    }
    EXPECT_EQ(before[7].size(), 4u);

    // Text of conversation 8 that does not read.
    store.add_unreadable_message(20, 8);
    EXPECT_FALSE(database::load_conversation_messages(store.connection(), 8));
    for (std::int64_t conversation : {7, 12, 99})
        EXPECT_EQ(ok(database::load_conversation_messages(store.connection(), conversation)),
                  before[conversation])
            << conversation;
    EXPECT_EQ(ok(database::count_conversation_rows(store.connection(), 8)),
              (database::ConversationRowCount{2, 20}));
    EXPECT_EQ(ok(database::count_conversation_rows(store.connection(), 7)),
              (database::ConversationRowCount{4, 9}));

    // A readable row without its columns, and one that does not read.
    std::string written;
    domain::write_visible_message(written, text(7, 30, 2, 9));
    ok(store.connection().execute(
        "INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (30, 'm30', ?1)", written));
    auto with_unfilled = before[7];
    with_unfilled.push_back(text(7, 30, 2, 9));
    EXPECT_EQ(ok(database::load_conversation_messages(store.connection(), 7)), with_unfilled);
    EXPECT_EQ(ok(database::load_conversation_messages(store.connection(), 12)), before[12]);
    EXPECT_EQ(ok(database::count_conversation_rows(store.connection(), 12)),
              (database::ConversationRowCount{2, 30}));
    store.add_unreadable_message(31);
    for (std::int64_t conversation : {7, 12, 99})
        EXPECT_FALSE(database::load_conversation_messages(store.connection(), conversation)) << conversation;
}

TEST(DisplayedKinds, AreTheKindsOfAConversationsVisibleHistory) {
    EXPECT_TRUE(database::is_displayed_message_kind(kind::ProviderCertificationCreated{}));
    EXPECT_TRUE(database::is_displayed_message_kind(kind::ProviderCertificationReviewStarted{}));
    EXPECT_TRUE(database::is_displayed_message_kind(kind::SubOrderStatusChanged{}));
    EXPECT_TRUE(database::is_displayed_message_kind(kind::StoreCreated{}));
    EXPECT_FALSE(database::is_displayed_message_kind(kind::ProviderCertificationApplicationSubmitted{}));
    EXPECT_FALSE(database::is_displayed_message_kind(kind::ProviderCertificationReviewClaimed{}));
    EXPECT_FALSE(database::is_displayed_message_kind(kind::ConversationClosed{}));
    EXPECT_FALSE(database::is_displayed_message_kind(kind::StoreCreationCompleted{}));
    using Kinds = domain::MessageContent::variant;
    std::size_t displayed = 0;
    for (std::size_t k = 0; k < std::variant_size_v<Kinds>; ++k)
        boost::mp11::mp_with_index<std::variant_size_v<Kinds>>(k, [&](auto kind) {
            domain::MessageContent content{std::variant_alternative_t<kind, Kinds>{}};
            displayed += database::is_displayed_message_kind(content);
        });
    EXPECT_EQ(displayed, 20u);
}

class MarkRead : public ConversationQueries {
  protected:
    void SetUp() override {
        store.add_message(text(7, 40, 2, 0));
        store.add_message(member_added(7, 41, 1));
        store.add_message(text(8, 42, 2, 2));
    }

    // The topics the subscriber receives at once, if any.
    std::optional<database::ProjectionTopicSet> published() {
        auto waited = asio::co_spawn(io, database::wait_for_projection_change(receiver), asio::use_future);
        io.restart();
        io.poll();
        if (waited.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // Let the pending wait end before it is dropped.
            database::publish_projection_change(events, {database::ProjectionTopic::Conversations});
            io.restart();
            io.poll();
            (void)waited.get();
            return std::nullopt;
        }
        return waited.get();
    }

    database::ProjectionEvents events;
    database::ProjectionChangeReceiver receiver =
        database::subscribe_projection_changes(events, {database::ProjectionTopic::Conversations});
    asio::io_context io;
};

TEST_F(MarkRead, StoresTheNewestDisplayedPositionAndAnnouncesIt) {
    ok(database::mark_conversation_read(store.connection(), events, 7));
    EXPECT_EQ(store.rows(Table::read_state), std::vector<std::string>{"7|40"});
    EXPECT_EQ(published(), database::ProjectionTopicSet{database::ProjectionTopic::Conversations});

    store.add_message(text(7, 50, 2, 3));
    ok(database::mark_conversation_read(store.connection(), events, 7));
    EXPECT_EQ(store.rows(Table::read_state), std::vector<std::string>{"7|50"});
}

TEST_F(MarkRead, NeverLowersThePositionAndStillAnnounces) {
    store.add_read_state(7, 60);
    ok(database::mark_conversation_read(store.connection(), events, 7));
    EXPECT_EQ(store.rows(Table::read_state), std::vector<std::string>{"7|60"});
    EXPECT_EQ(published(), database::ProjectionTopicSet{database::ProjectionTopic::Conversations});
}

TEST_F(MarkRead, AConversationWithoutDisplayedMessagesIsReadAtZero) {
    ok(database::mark_conversation_read(store.connection(), events, 9));
    EXPECT_EQ(store.rows(Table::read_state), std::vector<std::string>{"9|0"});
    EXPECT_TRUE(published());
}

// The position comes from the index of messages by conversation: no
// message text is read, so one that does not read stops nothing.
TEST_F(MarkRead, ReadsNoMessageText) {
    store.add_unreadable_message(43);
    store.add_unreadable_message(44, 7);
    ok(database::mark_conversation_read(store.connection(), events, 7));
    EXPECT_EQ(store.rows(Table::read_state), std::vector<std::string>{"7|40"});
}

TEST_F(MarkRead, AFailedWriteAnnouncesNothing) {
    ok(store.connection().execute_script("DROP TABLE conversation_read_state"));
    EXPECT_FALSE(database::mark_conversation_read(store.connection(), events, 7));
    EXPECT_EQ(published(), std::nullopt);
}

TEST_F(ConversationQueries, TheUserConfigConversationIsTheFirstInTableOrder) {
    EXPECT_EQ(ok(database::load_user_config_conversation_id(store.connection())), std::nullopt);
    store.add_conversation(5, subject_json("user_config"));
    store.add_conversation(2, subject_json("user_config"));
    store.add_conversation(1, subject_json("user_bills"));
    EXPECT_EQ(ok(database::load_user_config_conversation_id(store.connection())), 2);
}

TEST_F(ConversationQueries, AnUnreadableSubjectBeforeTheUserConfigConversationFailsItsSearch) {
    store.add_conversation(1, R"({"type":"no_such_subject"})");
    store.add_conversation(2, subject_json("user_config"));
    EXPECT_FALSE(database::load_user_config_conversation_id(store.connection()));
}

} // namespace
