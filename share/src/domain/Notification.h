/*
 * Models a notice to a user as a variant over small records, each comparable and described for
 * JSON. A notice travels inside a message as the payload of NotificationPublished and also has a
 * column form of its own, so a change to a record here touches both.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "domain/Kinds.h"
#include "domain/Money.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

namespace storvane::domain {

// A short notice that the service addresses to one user.
namespace notification {

// First in the variant's list, so a default-constructed Notification is a Welcome.
STORVANE_UNIT_KIND(Welcome)

struct FundsActionRequired {
    // Each amount brings its own currency and nothing here makes the two agree; compare currencies
    // before subtracting.
    Money required;
    Money available;
    friend bool operator==(FundsActionRequired const&, FundsActionRequired const&) = default;
};
STORVANE_JSON_RECORD(FundsActionRequired, required, available)

// The order here is named by a UUID, unlike every other order id.
struct OrderMappingRequiresAttention {
    uuid::Uuid order_id;
    // Same type as order_id, so a swap of the two in brace initialisation would compile.
    uuid::Uuid source_message_id;
    friend bool operator==(OrderMappingRequiresAttention const&,
                           OrderMappingRequiresAttention const&) = default;
};
STORVANE_JSON_RECORD(OrderMappingRequiresAttention, order_id, source_message_id)

struct ConversationAccessLost {
    std::int64_t conversation_id = 0;
    friend bool operator==(ConversationAccessLost const&, ConversationAccessLost const&) = default;
};
STORVANE_JSON_RECORD(ConversationAccessLost, conversation_id)

struct UserDisabled {
    std::string reason;
    friend bool operator==(UserDisabled const&, UserDisabled const&) = default;
};
STORVANE_JSON_RECORD(UserDisabled, reason)

struct CertificationResultAvailable {
    // A UUID, whereas the certification kinds of MessageContent use a 64-bit certification_id; one
    // cannot be looked up as the other.
    uuid::Uuid application_id;
    friend bool operator==(CertificationResultAvailable const&,
                           CertificationResultAvailable const&) = default;
};
STORVANE_JSON_RECORD(CertificationResultAvailable, application_id)

struct StoreActionRequired {
    std::int64_t store_id = 0;
    std::string reason;
    friend bool operator==(StoreActionRequired const&, StoreActionRequired const&) = default;
};
STORVANE_JSON_RECORD(StoreActionRequired, store_id, reason)

} // namespace notification

struct Notification
    : std::variant<notification::Welcome, notification::FundsActionRequired,
                   notification::OrderMappingRequiresAttention, notification::ConversationAccessLost,
                   notification::UserDisabled, notification::CertificationResultAvailable,
                   notification::StoreActionRequired> {
    using variant::variant;
    // Compares the variant base: first the kind, then the payload.
    friend bool operator==(Notification const&, Notification const&) = default;
};
STORVANE_JSON_TAGGED(Notification, adjacent)

} // namespace storvane::domain
