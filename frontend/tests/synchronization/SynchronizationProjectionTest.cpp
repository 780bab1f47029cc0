// The projection side of a pass over a scripted inbox.

#include <map>
#include <set>

#include "domain/Payloads.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
using database::ProjectionTopic;
using database::ProjectionTopicSet;
namespace content = domain::message_content;

namespace {

// What the projection tables must hold after the inbox, worked out from the
// messages themselves.
struct Expected {
    // Keyed by conversation, so a conversation counts once however many of its messages the inbox
    // holds.
    std::map<std::int64_t, std::string> subjects;           // conversation -> subject JSON
    // A set, because a user added twice to the same conversation is still one member row.
    std::set<std::pair<std::int64_t, std::string>> members; // (conversation, user)
    std::size_t notifications = 0;
    // A bill gets its entry with zero when it is created, so a bill that was never updated is
    // still expected in the table, with an empty history.
    std::map<std::int64_t, std::size_t> bill_updates;                        // bill -> updates
    // Filled by updates only. A bill without an update has no entry here and adds nothing to the
    // expected balance.
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> bill_last; // bill -> (amount, frozen)
    std::set<std::int64_t> products;
    std::map<std::int64_t, std::string> sub_order_status; // conversation -> status
    std::optional<domain::UserProfile> user_profile;
};

// Replays the served texts in inbox order into plain containers, without touching the database, so
// that the tables can be compared with a second, independent reckoning. Message kinds that no
// branch names are parsed and then passed over.
Expected expectations(std::vector<std::string> const& served) {
    Expected expected;
    for (auto const& text : served) {
        auto const message = ok(domain::parse_visible_message_column(text));
        auto const conversation = message.conversation_id;
        auto const& kind = message.content;
        if (auto const* created = std::get_if<content::ConversationCreated>(&kind))
            expected.subjects[conversation] = domain::conversation_subject_to_json(created->subject);
        else if (auto const* added = std::get_if<content::ConversationMemberAdded>(&kind))
            expected.members.emplace(conversation, added->user_id.to_string());
        else if (auto const* registered = std::get_if<content::UserRegistered>(&kind))
            expected.user_profile = registered->profile;
        else if (std::holds_alternative<content::NotificationPublished>(kind))
            ++expected.notifications;
        else if (auto const* bill = std::get_if<content::BillCreated>(&kind))
            expected.bill_updates[bill->bill_id] = 0;
        else if (auto const* update = std::get_if<content::BillUpdated>(&kind)) {
            // Creation sets the count to zero, so the count is right only because a bill's
            // creation comes before its updates in the inbox.
            ++expected.bill_updates[update->bill_id];
            // Overwrites instead of adding, since each update carries the bill's whole amount:
            // updates of 500 and then 300 leave 300, not 800.
            expected.bill_last[update->bill_id] = {update->amount_minor, update->frozen_amount_minor};
        } else if (auto const* product = std::get_if<content::SupplierProductCreated>(&kind))
            expected.products.insert(product->product_id);
        else if (auto const* updated = std::get_if<content::SupplierProductUpdated>(&kind))
            expected.products.insert(updated->product_id);
        else if (std::holds_alternative<content::SubOrderCreated>(kind))
            expected.sub_order_status[conversation] = "pending";
        else if (auto const* status = std::get_if<content::SubOrderStatusChanged>(&kind))
            expected.sub_order_status[conversation] =
                status->status == domain::SubOrderStatus::shipped ? "shipped" : "preparing";
    }
    return expected;
}

class SynchronizationProjection : public SyncFixture {};

} // namespace

TEST_F(SynchronizationProjection, AScriptedInboxEndsUpInTheProjectionTables) {
    // 500 messages at 60 a page make eight full pages and one of 20, so a message can refer to
    // something projected from an earlier page.
    page_size = 60;
    test_support::ScriptedInbox script(3);
    auto const served = serve(script, 500);
    auto const expected = expectations(served);
    // The receivers must exist before the pass, and each listens to one topic, so that a topic
    // that was never announced shows up by itself.
    std::map<ProjectionTopic, database::ProjectionChangeReceiver> receivers;
    for (auto topic : {ProjectionTopic::CurrentUser, ProjectionTopic::Conversations,
                       ProjectionTopic::ConversationMembers, ProjectionTopic::Notifications,
                       ProjectionTopic::Bills, ProjectionTopic::SupplierProducts, ProjectionTopic::SubOrders})
        receivers.emplace(topic, database::subscribe_projection_changes(events, {topic}));

    auto const pass = sync();
    ASSERT_TRUE(pass) << pass.error().message;

    std::map<std::int64_t, std::string> subjects;
    for (auto const& row : sql_rows(
             database_file, "SELECT conversation_id, subject_json, is_closed FROM conversation_projection")) {
        // The id and the subject are dereferenced and must be present. The closed flag is compared
        // as it comes, so a NULL there fails the check.
        subjects[std::stoll(*row[0])] = *row[1];
        EXPECT_EQ(row[2], "0");
    }
    EXPECT_EQ(subjects, expected.subjects);

    // Every member row, each with the profile that the service gives for its user.
    std::map<std::string, std::string> profiles;
    // Parsed and written out again, because the projection is compared as text and the service may
    // lay out the same profile differently.
    for (auto const& [id, profile] : script.profiles())
        profiles[id] = domain::user_profile_to_json(ok(domain::parse_user_profile(profile)));
    std::set<std::pair<std::int64_t, std::string>> members;
    for (auto const& row :
         sql_rows(database_file,
                  "SELECT conversation_id, user_id, profile_json FROM conversation_member_projection")) {
        members.emplace(std::stoll(*row[0]), *row[1]);
        // A member whom the service has no profile for makes at() throw, which fails the test as
        // well.
        EXPECT_EQ(row[2], profiles.at(*row[1])) << *row[1];
    }
    EXPECT_EQ(members, expected.members);

    // Asserted because the profile is dereferenced below: the script has to contain a
    // registration.
    ASSERT_TRUE(expected.user_profile);
    std::int64_t balance = 0, frozen = 0;
    // The user's balance is the sum of the newest amounts over the bills. Bills that end at (500,
    // 100) and (200, 0) give a balance of 700 with 100 frozen.
    for (auto const& [bill, last] : expected.bill_last) {
        balance += last.first;
        frozen += last.second;
    }
    // Comparing the whole result also proves that the table has exactly one row.
    EXPECT_EQ(sql_rows(database_file, "SELECT role, profile_json, balance_minor, frozen_amount_minor, "
                                      "credit_limit_minor FROM current_user_projection"),
              (std::vector<SqlRow>{{"merchant", domain::user_profile_to_json(*expected.user_profile),
                                    std::to_string(balance), std::to_string(frozen), "0"}}));

    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM notification_projection"),
              static_cast<std::int64_t>(expected.notifications));
    // The stored history has one entry for each update and none for the creation, which is why the
    // expected counts start at zero.
    std::map<std::int64_t, std::size_t> bill_updates;
    for (auto const& row : sql_rows(database_file, "SELECT bill_id, bill_json FROM bill_projection"))
        bill_updates[std::stoll(*row[0])] = ok(domain::parse_bill_projection_column(*row[1])).history.size();
    EXPECT_EQ(bill_updates, expected.bill_updates);
    std::set<std::int64_t> products;
    for (auto const& row : sql_rows(database_file, "SELECT product_id FROM supplier_product_projection"))
        products.insert(std::stoll(*row[0]));
    EXPECT_EQ(products, expected.products);
    std::map<std::int64_t, std::string> sub_orders;
    for (auto const& row :
         sql_rows(database_file, "SELECT conversation_id, status FROM sub_order_projection"))
        sub_orders[std::stoll(*row[0])] = *row[1];
    EXPECT_EQ(sub_orders, expected.sub_order_status);

    // The pass changes several topics, yet a receiver may report only the one it subscribed to.
    for (auto& [topic, receiver] : receivers)
        EXPECT_EQ(pending_change(receiver), ProjectionTopicSet{topic}) << static_cast<int>(topic);
}

TEST_F(SynchronizationProjection, AMessageThatTheProjectorRefusesLeavesNothingOfItsPage) {
    // Larger than the whole inbox, so the refused message shares its page with valid messages
    // before and after it.
    page_size = 300;
    test_support::ScriptedInbox script(9);
    serve(script, 250);
    // A bill update before its bill, as the 200th message of the page.
    ASSERT_TRUE(service->add_message(
        R"({"inbox_id":200,"id":"0190a4c1-0000-7000-8000-000000000200","conversation_id":3,"author_user_id":null,)"
        R"("content":{"type":"bill_updated","data":{"bill_id":1,"event":{"type":"settled"},"amount_minor":5,)"
        R"("frozen_amount_minor":0}},"created_at":"2024-05-01T10:00:00Z"})"));
    auto const pass = sync();
    ASSERT_FALSE(pass);
    // The exact text shows that the projector stopped the pass, and not a failure to fetch or
    // parse the page.
    EXPECT_EQ(pass.error().message, "bill update arrived before bill creation");
    // Stored messages, projections and progress have to be undone together. Rows left behind would
    // belong to a page that counts as not received.
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 0);
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM conversation_projection"), 0);
    // With the progress still at 0 the next pass asks for this page again. Had it moved on, the
    // messages of the page would be lost.
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "0");
}

TEST_F(SynchronizationProjection, AMessageKnownBeforeIsNotProjectedAgain) {
    test_support::ScriptedInbox script(4);
    serve(script, 120);
    ASSERT_TRUE(sync());
    // Compared as a whole, since a second projection could show in several places: a longer bill
    // history, for instance, or more notifications.
    auto const once = dump_tables(database_file);
    // The service starts the inbox over: every message comes again.
    auto connection = ok(sqlite::Connection::open(database_file));
    // Only the progress is reset. The stored messages stay, and they are what lets the pass
    // recognise a message it has already handled.
    ok(connection.execute_script("UPDATE message_sync_progress SET last_inbox_id = 0;"));
    // Known messages are no error: the pass has to succeed and bring the progress back to where it
    // was.
    ASSERT_TRUE(sync());
    EXPECT_EQ(dump_tables(database_file), once);
}
