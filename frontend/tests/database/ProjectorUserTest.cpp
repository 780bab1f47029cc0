/*
 * Applies one message at a time to a prepared projection store and checks the outcome, for
 * messages about the current user, notifications, bills and credit limits. Each row of the table
 * in user_cases gives the seeded state, the message, and either the expected topics and table rows
 * or the text of the refusal. The JSON builders serve both the seeding and the expected rows, so a
 * change of format is made in one place. The single test at the end hands each row to the shared
 * fixture, so new behaviour is covered by adding a row.
 */
#include <limits>

#include "ProjectorCase.h"

using namespace storvane;
using namespace storvane::testing;
using enum database::ProjectionTopic;
namespace kind = domain::message_content;

namespace {

// The subject of a conversation decides which messages it may carry, so the cases also send a bill
// to the notification conversation and a notification to the bill conversation, and expect a
// refusal.
std::string const bills = subject_json("user_bills");
std::string const notifications = subject_json("user_notifications");

constexpr char const* disabled_json = R"({"type":"user_disabled","data":{"reason":"spam"}})";
// Seeded under the id of an incoming UserDisabled message, so that an overwrite would show in the
// content.
constexpr char const* welcome_json = R"({"type":"welcome"})";
constexpr char const* earlier_time_json = "2024-04-01T08:00:00Z";

// The event is spliced in as raw JSON and must already be a complete value, such as
// {"type":"settled"}. Each entry gets the same time, so entries differ by message id, event and
// amounts alone.
std::string entry_json(int message_id, std::string_view event, std::int64_t amount, std::int64_t frozen) {
    return R"({"message_id":")" + id_text(message_id) + R"(","event":)" + std::string(event) +
           R"(,"amount_minor":)" + std::to_string(amount) + R"(,"frozen_amount_minor":)" +
           std::to_string(frozen) + R"(,"occurred_at":")" + message_time_json + R"("})";
}

// Bill 31, a sale of order 700, created by message `created_by` at `created_at`.
std::string bill_json(int created_by, std::string_view created_at, std::vector<std::string> const& history) {
    // Bill 31 and order 700 match the BillCreated{31, Sale{700}} messages in the table; changing
    // one side alone breaks Bill_created.
    std::string text = R"({"bill_id":31,"category":{"type":"sale","order_id":700},"created_message_id":")" +
                       id_text(created_by) + R"(","created_at":")" + std::string(created_at) +
                       R"(","history":[)";
    // The comma goes before each entry except the first, so an empty history gives [] and two
    // entries give [a,b].
    for (std::size_t k = 0; k < history.size(); ++k)
        text += (k > 0 ? "," : "") + history[k];
    return text + "]}";
}

// Lets a case land exactly one past the top of the range. From max_minor - 100 with an empty
// history, an update of 101 is one too many. For the frozen amount, max_minor - 200 with 200
// already frozen by this bill and a new figure of 401 adds 201, again one too many.
constexpr std::int64_t max_minor = std::numeric_limits<std::int64_t>::max();
// From min_minor + 100 with an earlier amount of 500, an update to 399 moves the balance by -101,
// one below the range, while an update to 500 moves it by 0 and must pass.
constexpr std::int64_t min_minor = std::numeric_limits<std::int64_t>::min();

std::string const new_bill = bill_json(80, earlier_time_json, {});
// The earlier figures that a second update is measured against: amount 500, frozen 200.
// Bill_updated_first produces this very entry from an empty history, which is why that case sends
// its message with id 81.
std::string const first_entry = entry_json(81, R"({"type":"funds_frozen"})", 500, 200);

// Bill conversation 4 and a merchant with these amounts.
std::function<void(ProjectionStore&)> billing(std::int64_t balance, std::int64_t frozen,
                                              std::vector<std::string> bill_history) {
    // Captured by value because the case runs this function after billing has returned, when its
    // parameters are gone.
    return [=](ProjectionStore& store) {
        store.add_conversation(4, bills);
        store.add_current_user("merchant", balance, frozen, 10'000);
        // Creator 80 and the earlier time both differ from those of the message under test, so an
        // update that rewrote the bill's origin would not match the expected row.
        store.add_bill(31, bill_json(80, earlier_time_json, bill_history));
    };
}

auto conversation(std::int64_t id, std::string subject_json) {
    return [id, subject_json](ProjectionStore& store) { store.add_conversation(id, subject_json); };
}

// The amounts are the bill's new totals, not changes to them. With first_entry (500, 200) in the
// history and a balance of 1500 with 250 frozen, bill_update(300, 0) moves the balance by 300 -
// 500 to 1300 and the frozen amount by 0 - 200 to 50. With an empty history the full figures
// count: 500 and 200 turn 1000 and 50 into 1500 and 250.
domain::VisibleMessage bill_update(std::int64_t amount, std::int64_t frozen,
                                   std::int64_t conversation_id = 4) {
    return message(conversation_id, kind::BillUpdated{31, domain::bill_event::Settled{}, amount, frozen});
}

// Two cases without any seeding pin the order of the checks: a frozen amount of -1 and a credit
// limit of -1 are refused as negative, although their conversations were not added either. A
// negative bill amount, in contrast, is valid and takes a balance of 0 to -700.
std::vector<ProjectorCase> user_cases() {
    // Expected rows use message id 90, the one a message gets when the case gives none. The frozen
    // amount has a lower bound that the table itself enforces: 100 frozen, less the bill's earlier
    // 200, plus a new 0 would be -100, and the CHECK constraint refuses it.
    return {
        {.name = "Registered",
         .message = message(1, kind::UserRegistered{domain::UserRole::provider, profile("Ada")}),
         .topics = {CurrentUser},
         .after = {{Table::current_user, {row("provider", profile_json("Ada"), 0, 0, 0)}}}},
        {.name = "Registered_again_keeps_the_amounts",
         .before = [](ProjectionStore& store) { store.add_current_user("merchant", 1500, 200, 10'000); },
         .message = message(1, kind::UserRegistered{domain::UserRole::provider, profile("Ada")}),
         .topics = {CurrentUser},
         .after = {{Table::current_user, {row("provider", profile_json("Ada"), 1500, 200, 10'000)}}}},
        {.name = "Profile_updated",
         .before = [](ProjectionStore& store) { store.add_current_user("merchant", 1500, 200, 10'000); },
         .message = message(1, kind::UserProfileUpdated{profile("Ada")}),
         .topics = {CurrentUser},
         .after = {{Table::current_user, {row("merchant", profile_json("Ada"), 1500, 200, 10'000)}}}},
        {.name = "Profile_updated_before_registration",
         .message = message(1, kind::UserProfileUpdated{profile("Ada")}),
         .refusal = "the current user projection has not been created"},

        {.name = "Notification_published",
         .before = conversation(3, notifications),
         .message = message(3, kind::NotificationPublished{domain::notification::UserDisabled{"spam"}}),
         .topics = {Notifications},
         .after = {{Table::notifications, {row(id_text(90), disabled_json, message_time_column, 0)}}}},
        {.name = "Notification_broadcast",
         .before = conversation(3, subject_json("notification_broadcast")),
         .message = message(3, kind::NotificationPublished{domain::notification::UserDisabled{"spam"}}),
         .topics = {Notifications},
         .after = {{Table::notifications, {row(id_text(90), disabled_json, message_time_column, 0)}}}},
        {.name = "Notification_again_keeps_the_read_one",
         .before =
             [](ProjectionStore& store) {
                 store.add_conversation(3, notifications);
                 // Message 90 is already stored, with other content and marked as read. Its repeat
                 // must succeed without replacing the row, or the user would see a read
                 // notification as new; the topic is expected all the same.
                 store.add_notification(90, welcome_json, true);
             },
         .message = message(3, kind::NotificationPublished{domain::notification::UserDisabled{"spam"}}),
         .topics = {Notifications}},
        {.name = "Notification_in_the_bill_conversation",
         .before = conversation(3, bills),
         .message = message(3, kind::NotificationPublished{domain::notification::Welcome{}}),
         .refusal = "notification message belongs to an invalid conversation"},
        {.name = "Notification_in_a_conversation_not_projected",
         .message = message(3, kind::NotificationPublished{domain::notification::Welcome{}}),
         .refusal = "notification conversation is not projected"},

        {.name = "Bill_created",
         .before = conversation(4, bills),
         .message = message(4, kind::BillCreated{31, domain::bill_category::Sale{700}}),
         .topics = {Bills},
         .after = {{Table::bills, {row(31, bill_json(90, message_time_json, {}))}}}},
        // Every change of account empties the bill table: a bill that is
        // there already means an inconsistent inbox, and the page is refused.
        {.name = "Bill_created_again_is_refused",
         .before =
             [](ProjectionStore& store) {
                 store.add_conversation(4, bills);
                 // The creating message and the time are those of the incoming one, so even an
                 // exact repeat of a creation is refused, unlike a repeated notification.
                 store.add_bill(31, bill_json(90, message_time_json, {first_entry}));
             },
         .message = message(4, kind::BillCreated{31, domain::bill_category::Sale{700}}),
         .refusal = "UNIQUE constraint failed: bill_projection.bill_id"},
        {.name = "Bill_created_in_the_notification_conversation",
         .before = conversation(4, notifications),
         .message = message(4, kind::BillCreated{31, domain::bill_category::Sale{700}}),
         .refusal = "bill belongs to an invalid conversation"},
        {.name = "Bill_created_in_a_conversation_not_projected",
         .message = message(4, kind::BillCreated{31, domain::bill_category::Sale{700}}),
         .refusal = "billing conversation is not projected"},

        {.name = "Bill_updated_first",
         .before = billing(1000, 50, {}),
         .message = message(4, kind::BillUpdated{31, domain::bill_event::FundsFrozen{}, 500, 200}, {}, 81),
         .topics = {CurrentUser, Bills},
         .after = {{Table::current_user, {row("merchant", profile_json("Mia"), 1500, 250, 10'000)}},
                   {Table::bills, {row(31, bill_json(80, earlier_time_json, {first_entry}))}}}},
        {.name = "Bill_updated_second_moves_by_the_difference",
         .before = billing(1500, 250, {first_entry}),
         .message = bill_update(300, 0),
         .topics = {CurrentUser, Bills},
         .after = {{Table::current_user, {row("merchant", profile_json("Mia"), 1300, 50, 10'000)}},
                   {Table::bills,
                    {row(31, bill_json(80, earlier_time_json,
                                       {first_entry, entry_json(90, R"({"type":"settled"})", 300, 0)}))}}}},
        {.name = "Bill_updated_with_a_negative_amount",
         .before = billing(0, 0, {}),
         .message = bill_update(-700, 0),
         .topics = {CurrentUser, Bills},
         .after = {{Table::current_user, {row("merchant", profile_json("Mia"), -700, 0, 10'000)}},
                   {Table::bills,
                    {row(31, bill_json(80, earlier_time_json,
                                       {entry_json(90, R"({"type":"settled"})", -700, 0)}))}}}},
        {.name = "Bill_updated_with_a_negative_frozen_amount",
         .message = bill_update(500, -1, 99),
         .refusal = "frozen bill amount cannot be negative"},
        {.name = "Bill_updated_before_creation",
         .before = conversation(4, bills),
         .message = bill_update(500, 200),
         .refusal = "bill update arrived before bill creation"},
        {.name = "Bill_updated_without_a_current_user",
         .before =
             [](ProjectionStore& store) {
                 store.add_conversation(4, bills);
                 // With the conversation and the bill in place, the missing user is the only
                 // reason left to refuse.
                 store.add_bill(31, new_bill);
             },
         .message = bill_update(500, 200),
         .refusal = "current user is not projected"},
        {.name = "Bill_updated_below_a_frozen_amount_of_zero",
         .before = billing(500, 100, {first_entry}),
         .message = bill_update(500, 0),
         .refusal = "CHECK constraint failed: frozen_amount_minor >= 0"},
        // The engine would store a sum that overflows as a REAL, which no
        // later read of the balances accepts.
        {.name = "Bill_updated_above_the_largest_balance",
         .before = billing(max_minor - 100, 0, {}),
         .message = bill_update(101, 0),
         .refusal = "bill update takes the balance out of range"},
        {.name = "Bill_updated_below_the_smallest_balance",
         .before = billing(min_minor + 100, 200, {first_entry}),
         .message = bill_update(500 - 101, 200),
         .refusal = "bill update takes the balance out of range"},
        {.name = "Bill_updated_above_the_largest_frozen_amount",
         .before = billing(0, max_minor - 200, {first_entry}),
         .message = bill_update(500, 201 + 200),
         .refusal = "bill update takes the frozen amount out of range"},
        // Taking the previous amount off first would overflow; the result fits.
        {.name = "Bill_updated_at_the_smallest_balance_by_its_own_amount",
         .before = billing(min_minor + 100, 200, {first_entry}),
         .message = bill_update(500, 200),
         .topics = {CurrentUser, Bills},
         .after = {{Table::current_user,
                    {row("merchant", profile_json("Mia"), min_minor + 100, 200, 10'000)}},
                   {Table::bills,
                    {row(31, bill_json(80, earlier_time_json,
                                       {first_entry, entry_json(90, R"({"type":"settled"})", 500, 200)}))}}}},
        {.name = "Bill_updated_in_the_notification_conversation",
         .before = conversation(4, notifications),
         .message = bill_update(500, 200),
         .refusal = "bill belongs to an invalid conversation"},
        {.name = "Bill_updated_in_a_conversation_not_projected",
         .message = bill_update(500, 200),
         .refusal = "billing conversation is not projected"},

        {.name = "Credit_limit_granted_replaces_the_limit",
         .before = billing(1500, 250, {}),
         .message = message(4, kind::CreditLimitGranted{0}),
         .topics = {CurrentUser, Bills},
         .after = {{Table::current_user, {row("merchant", profile_json("Mia"), 1500, 250, 0)}}}},
        {.name = "Credit_limit_granted_to_a_provider",
         .before =
             [](ProjectionStore& store) {
                 store.add_conversation(4, bills);
                 // A user row exists here, but with another role; the refusal is the same as with
                 // no user at all.
                 store.add_current_user("provider");
             },
         .message = message(4, kind::CreditLimitGranted{5000}),
         .refusal = "merchant user is not projected"},
        {.name = "Credit_limit_granted_without_a_current_user",
         .before = conversation(4, bills),
         .message = message(4, kind::CreditLimitGranted{5000}),
         .refusal = "merchant user is not projected"},
        {.name = "Credit_limit_negative",
         .message = message(4, kind::CreditLimitGranted{-1}),
         .refusal = "credit limit cannot be negative"},
        {.name = "Credit_limit_in_the_notification_conversation",
         .before = conversation(4, notifications),
         .message = message(4, kind::CreditLimitGranted{5000}),
         .refusal = "credit limit belongs to an invalid conversation"},
        {.name = "Credit_limit_in_a_conversation_not_projected",
         .message = message(4, kind::CreditLimitGranted{5000}),
         .refusal = "billing conversation is not projected"},
    };
}

using ProjectorUser = ProjectorTable;

// The alias above gives these tests a suite name of their own while the shared fixture does the
// work.
TEST_P(ProjectorUser, GivesTheRowsAndTopicsOrTheRefusal) {
    apply_and_check();
}

// The names end up in the test names, where GoogleTest takes only letters, digits and underscores
// and wants no duplicates within the suite; each new case needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Kinds, ProjectorUser, ::testing::ValuesIn(user_cases()), case_name);

} // namespace
