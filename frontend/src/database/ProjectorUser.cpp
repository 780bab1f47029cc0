// The projector's arms for the signed-in user's own data: the current user's
// row with its balances, notifications, bills and the credit limit.

#include "database/ColumnValues.h"
#include "database/JsonColumn.h"
#include "database/ProjectorArms.h"
#include "domain/Payloads.h"

namespace storvane::database {

using enum ProjectionTopic;
namespace subject = domain::conversation_subject;

namespace {

char const* const billing_not_projected = "billing conversation is not projected";
char const* const bill_in_wrong_conversation = "bill belongs to an invalid conversation";

} // namespace

// A row that exists keeps its balance, frozen amount and credit limit.
ArmResult project(ProjectionInput const& input, kind::UserRegistered const& payload) {
    SV_TRY(input.connection.execute("INSERT INTO current_user_projection (slot, role, profile_json) VALUES "
                                    "(1, ?1, ?2) ON CONFLICT(slot) DO "
                                    "UPDATE SET role = excluded.role, profile_json = excluded.profile_json",
                                    json::wire_name(payload.role),
                                    domain::user_profile_to_json(payload.profile)));
    return ProjectionTopicSet{CurrentUser};
}

ArmResult project(ProjectionInput const& input, kind::UserProfileUpdated const& payload) {
    auto changed =
        SV_TRY(input.connection.execute("UPDATE current_user_projection SET profile_json = ?1 WHERE slot = 1",
                                        domain::user_profile_to_json(payload.profile)));
    if (changed != 1) return refuse("the current user projection has not been created");
    return ProjectionTopicSet{CurrentUser};
}

// A notification that is there already keeps its read flag.
ArmResult project(ProjectionInput const& input, kind::NotificationPublished const& payload) {
    SV_TRY((require_subject<subject::UserNotifications, subject::NotificationBroadcast>(
        input, "notification conversation is not projected",
        "notification message belongs to an invalid conversation")));
    SV_TRY(input.connection.execute("INSERT OR IGNORE INTO notification_projection (message_id, "
                                    "notification_json, created_at, is_read) VALUES "
                                    "(?1, ?2, ?3, 0)",
                                    input.message.id.to_string(),
                                    domain::notification_to_json(payload.notification),
                                    column_time_text(input.message.created_at)));
    return ProjectionTopicSet{Notifications};
}

// A bill that is projected already starts again from this message with an
// empty history. That happens when the inbox is synchronised anew after a
// change of session: the bill table is kept, so its messages come again
// while the balances restart from 0; a plain insert would refuse every page
// from this message on, and appending the updates to the old history would
// count them twice.
ArmResult project(ProjectionInput const& input, kind::BillCreated const& payload) {
    SV_TRY(require_subject<subject::UserBills>(input, billing_not_projected, bill_in_wrong_conversation));
    domain::BillProjection bill{
        payload.bill_id, payload.category, input.message.id, input.message.created_at, {}};
    SV_TRY(input.connection.execute("INSERT INTO bill_projection (bill_id, bill_json) VALUES (?1, ?2) "
                                    "ON CONFLICT(bill_id) DO UPDATE SET bill_json = excluded.bill_json",
                                    payload.bill_id, domain::bill_projection_to_json(bill)));
    return ProjectionTopicSet{Bills};
}

// Keeps the user's balance and frozen amount equal to the sums over the
// bills of their latest amounts, by moving them by this bill's difference.
ArmResult project(ProjectionInput const& input, kind::BillUpdated const& payload) {
    if (payload.frozen_amount_minor < 0) return refuse("frozen bill amount cannot be negative");
    SV_TRY(require_subject<subject::UserBills>(input, billing_not_projected, bill_in_wrong_conversation));

    auto query = SV_TRY(input.connection.prepare("SELECT bill_json FROM bill_projection WHERE bill_id = ?1",
                                                 payload.bill_id));
    auto bill = SV_TRY(read_json_column(query, domain::parse_bill_projection_column));
    if (!bill) return refuse("bill update arrived before bill creation");

    std::int64_t previous_amount = 0, previous_frozen = 0;
    if (!bill->history.empty()) {
        previous_amount = bill->history.back().amount_minor;
        previous_frozen = bill->history.back().frozen_amount_minor;
    }
    bill->history.push_back({input.message.id, payload.event, payload.amount_minor,
                             payload.frozen_amount_minor, input.message.created_at});

    auto bills_changed =
        SV_TRY(input.connection.execute("UPDATE bill_projection SET bill_json = ?1 WHERE bill_id = ?2",
                                        domain::bill_projection_to_json(*bill), payload.bill_id));
    if (bills_changed != 1) return refuse("bill is not projected");

    auto users_changed = SV_TRY(input.connection.execute(
        "UPDATE current_user_projection SET balance_minor = balance_minor - ?1 + ?2, frozen_amount_minor = "
        "frozen_amount_minor - ?3 + ?4 WHERE slot = 1",
        previous_amount, payload.amount_minor, previous_frozen, payload.frozen_amount_minor));
    if (users_changed != 1) return refuse("current user is not projected");
    return ProjectionTopicSet{CurrentUser, Bills};
}

// The new limit replaces the old one; only a merchant has one.
ArmResult project(ProjectionInput const& input, kind::CreditLimitGranted const& payload) {
    if (payload.amount_minor < 0) return refuse("credit limit cannot be negative");
    SV_TRY(require_subject<subject::UserBills>(input, billing_not_projected,
                                               "credit limit belongs to an invalid conversation"));
    auto changed = SV_TRY(input.connection.execute(
        "UPDATE current_user_projection SET credit_limit_minor = ?1 WHERE slot = 1 AND role = ?2",
        payload.amount_minor, json::wire_name(domain::UserRole::merchant)));
    if (changed != 1) return refuse("merchant user is not projected");
    return ProjectionTopicSet{CurrentUser, Bills};
}

} // namespace storvane::database
