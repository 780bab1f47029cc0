/*
 * Plain data for bills, with equality and a JSON description for each type. A BillProjection joins
 * a BillCategory, which says what is billed, with a history of BillHistoryEntry values, each
 * pairing a BillEvent with its amounts and a message id. BillEvent and BillCategory wrap
 * std::variant, so they hold one kind at a time and readers branch on its type. The STORVANE_JSON
 * macros work from the names given to them, so those lists have to be kept in step with the
 * structs.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "domain/Kinds.h"
#include "json/Describe.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

// What a bill is for, what happened to it, and the bill as the local store
// keeps it.
namespace storvane::domain {

namespace bill_event {

// The kinds made by this macro carry no data, so BillEvent tells them apart by type alone.
STORVANE_UNIT_KIND(TaskApproved)
STORVANE_UNIT_KIND(OrderPaid)
STORVANE_UNIT_KIND(FundsFrozen)
STORVANE_UNIT_KIND(FundsReleased)
STORVANE_UNIT_KIND(Settled)
STORVANE_UNIT_KIND(WithdrawalRequested)
STORVANE_UNIT_KIND(WithdrawalCompleted)

struct WithdrawalRejected {
    std::string reason;
    friend bool operator==(WithdrawalRejected const&, WithdrawalRejected const&) = default;
};
STORVANE_JSON_RECORD(WithdrawalRejected, reason)

STORVANE_UNIT_KIND(Refunded)

struct Cancelled {
    std::string reason;
    friend bool operator==(Cancelled const&, Cancelled const&) = default;
};
STORVANE_JSON_RECORD(Cancelled, reason)

struct Adjusted {
    std::string reason;
    friend bool operator==(Adjusted const&, Adjusted const&) = default;
};
STORVANE_JSON_RECORD(Adjusted, reason)

} // namespace bill_event

// The amounts of a change travel beside the event, never inside it.
struct BillEvent
    : std::variant<bill_event::TaskApproved, bill_event::OrderPaid, bill_event::FundsFrozen,
                   bill_event::FundsReleased, bill_event::Settled, bill_event::WithdrawalRequested,
                   bill_event::WithdrawalCompleted, bill_event::WithdrawalRejected, bill_event::Refunded,
                   bill_event::Cancelled, bill_event::Adjusted> {
    using variant::variant;
    // Compares the held kind first and its data after: Cancelled and Adjusted with the same reason
    // text are not equal.
    friend bool operator==(BillEvent const&, BillEvent const&) = default;
};
STORVANE_JSON_TAGGED(BillEvent, internal)

// Every category carries the id of what is billed: an integer, or the UUID
// of the message behind it.
namespace bill_category {

struct Commission {
    std::int64_t order_id = 0;
    friend bool operator==(Commission const&, Commission const&) = default;
};
STORVANE_JSON_RECORD(Commission, order_id)

struct Task {
    std::int64_t task_id = 0;
    friend bool operator==(Task const&, Task const&) = default;
};
STORVANE_JSON_RECORD(Task, task_id)

struct FixedServiceFee {
    std::int64_t store_id = 0;
    friend bool operator==(FixedServiceFee const&, FixedServiceFee const&) = default;
};
STORVANE_JSON_RECORD(FixedServiceFee, store_id)

struct Withdrawal {
    uuid::Uuid request_message_id;
    friend bool operator==(Withdrawal const&, Withdrawal const&) = default;
};
STORVANE_JSON_RECORD(Withdrawal, request_message_id)

struct Sale {
    std::int64_t order_id = 0;
    friend bool operator==(Sale const&, Sale const&) = default;
};
STORVANE_JSON_RECORD(Sale, order_id)

struct Shipping {
    std::int64_t sub_order_id = 0;
    friend bool operator==(Shipping const&, Shipping const&) = default;
};
STORVANE_JSON_RECORD(Shipping, sub_order_id)

struct Deposit {
    uuid::Uuid payment_message_id;
    friend bool operator==(Deposit const&, Deposit const&) = default;
};
STORVANE_JSON_RECORD(Deposit, payment_message_id)

struct Refund {
    // Points to another bill by number, with the same integer type as BillProjection::bill_id; no
    // amount is kept with it.
    std::int64_t source_bill_id = 0;
    friend bool operator==(Refund const&, Refund const&) = default;
};
STORVANE_JSON_RECORD(Refund, source_bill_id)

struct Adjustment {
    uuid::Uuid source_message_id;
    friend bool operator==(Adjustment const&, Adjustment const&) = default;
};
STORVANE_JSON_RECORD(Adjustment, source_message_id)

} // namespace bill_category

// Default construction picks the first alternative, Commission with order_id 0, so moving another
// kind to the front changes what an unset category means.
struct BillCategory
    : std::variant<bill_category::Commission, bill_category::Task, bill_category::FixedServiceFee,
                   bill_category::Withdrawal, bill_category::Sale, bill_category::Shipping,
                   bill_category::Deposit, bill_category::Refund, bill_category::Adjustment> {
    using variant::variant;
    // The same number under two kinds stays distinct: Commission{7} and Sale{7} differ, because
    // the held kind is compared before the id.
    friend bool operator==(BillCategory const&, BillCategory const&) = default;
};
STORVANE_JSON_TAGGED(BillCategory, internal)

// One applied update of a bill.
struct BillHistoryEntry {
    uuid::Uuid message_id;
    // An entry left at its defaults reads as TaskApproved with both amounts zero, so whoever
    // builds one has to set the event itself.
    BillEvent event;
    std::int64_t amount_minor = 0;
    std::int64_t frozen_amount_minor = 0;
    time::Timestamp occurred_at;

    friend bool operator==(BillHistoryEntry const&, BillHistoryEntry const&) = default;
};
STORVANE_JSON_RECORD(BillHistoryEntry, message_id, event, amount_minor, frozen_amount_minor, occurred_at)

// A bill as the local store keeps it; its updates in the order applied.
struct BillProjection {
    std::int64_t bill_id = 0;
    BillCategory category;
    uuid::Uuid created_message_id;
    time::Timestamp created_at;
    // Order counts in equality: the same two entries swapped make an unequal BillProjection. Empty
    // by default, before a first entry is added.
    std::vector<BillHistoryEntry> history;

    friend bool operator==(BillProjection const&, BillProjection const&) = default;
};
STORVANE_JSON_RECORD(BillProjection, bill_id, category, created_message_id, created_at, history)

} // namespace storvane::domain
