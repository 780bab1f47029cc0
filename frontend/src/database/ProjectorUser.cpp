// The projector's arms for the signed-in user's own data: the current user's
// row with its balances, notifications, bills and the credit limit.

#include <limits>
#include <optional>

#include "base/Try.h"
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

// `value` less `previous` plus `next`, or none when that does not fit in 64
// bits. Worked out exactly: a step that overflows on its own may be undone by
// the other.
std::optional<std::int64_t> moved(std::int64_t value, std::int64_t previous, std::int64_t next) {
    __int128 const exact = static_cast<__int128>(value) - previous + next;
    if (exact < std::numeric_limits<std::int64_t>::min() || exact > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(exact);
}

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

// A bill whose id is projected already fails on the table's key and the page
// is refused, like any message that does not fit what is stored: every change
// of account empties the bill table, so only an inconsistent inbox brings a
// bill twice, and starting its history over would count its amounts twice.
ArmResult project(ProjectionInput const& input, kind::BillCreated const& payload) {
    SV_TRY(require_subject<subject::UserBills>(input, billing_not_projected, bill_in_wrong_conversation));
    domain::BillProjection bill{
        payload.bill_id, payload.category, input.message.id, input.message.created_at, {}};
    SV_TRY(input.connection.execute("INSERT INTO bill_projection (bill_id, bill_json) VALUES (?1, ?2)",
                                    payload.bill_id, domain::bill_projection_to_json(bill)));
    return ProjectionTopicSet{Bills};
}

// Keeps the user's balance and frozen amount equal to the sums over the
// bills of their latest amounts, by moving them by this bill's difference.
// The sums are worked out here rather than in SQL: the engine turns an
// integer that overflows into a REAL, and a balance stored as REAL would
// fail every later read of the billing page.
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
    std::optional<std::int64_t> balance, frozen;
    {
        auto user = SV_TRY(input.connection.prepare(
            "SELECT balance_minor, frozen_amount_minor FROM current_user_projection WHERE slot = 1"));
        if (!SV_TRY(user.step())) return refuse("current user is not projected");
        balance = moved(SV_TRY(user.column_int64(0)), previous_amount, payload.amount_minor);
        frozen = moved(SV_TRY(user.column_int64(1)), previous_frozen, payload.frozen_amount_minor);
    }
    if (!balance) return refuse("bill update takes the balance out of range");
    if (!frozen) return refuse("bill update takes the frozen amount out of range");

    bill->history.push_back({input.message.id, payload.event, payload.amount_minor,
                             payload.frozen_amount_minor, input.message.created_at});
    auto bills_changed =
        SV_TRY(input.connection.execute("UPDATE bill_projection SET bill_json = ?1 WHERE bill_id = ?2",
                                        domain::bill_projection_to_json(*bill), payload.bill_id));
    if (bills_changed != 1) return refuse("bill is not projected");

    // A frozen amount below 0 fails on the table's check.
    SV_TRY(input.connection.execute(
        "UPDATE current_user_projection SET balance_minor = ?1, frozen_amount_minor = ?2 WHERE slot = 1",
        *balance, *frozen));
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
