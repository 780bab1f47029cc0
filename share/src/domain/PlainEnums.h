#pragma once

#include <cstdint>

#include "json/Describe.h"

// The enumerations of the service's vocabulary that carry no data. Each
// enumerator is spelled as its wire name; declaration order is the order in
// which an unknown name's error lists them.
namespace storvane::domain {

// The kind of an account; chooses the workspace.
enum class UserRole : std::uint8_t { merchant, provider, supplier, admin };
STORVANE_JSON_ENUM(UserRole, merchant, provider, supplier, admin)

// The marketplace a store sells on. eBay's wire name keeps its underscore.
enum class StorePlatform : std::uint8_t { etsy, amazon, e_bay, shopify };
STORVANE_JSON_ENUM(StorePlatform, etsy, amazon, e_bay, shopify)

enum class StoreGroupKind : std::uint8_t { main, orders, custom };
STORVANE_JSON_ENUM(StoreGroupKind, main, orders, custom)

enum class SubOrderStatus : std::uint8_t {
    pending,
    preparing,
    cannot_ship,
    shipped,
    delivered,
    completed,
    cancelled
};
STORVANE_JSON_ENUM(SubOrderStatus, pending, preparing, cannot_ship, shipped, delivered, completed, cancelled)

// The part a member plays in one conversation.
enum class ConversationMemberRole : std::uint8_t {
    owner,
    contact,
    product_selection_assistant,
    prospective_supervisor,
    supervisor,
    team_member,
    supplier,
    order_operator,
    certification_applicant,
    certification_reviewer,
};
STORVANE_JSON_ENUM(ConversationMemberRole, owner, contact, product_selection_assistant,
                   prospective_supervisor, supervisor, team_member, supplier, order_operator,
                   certification_applicant, certification_reviewer)

// A right of a member in a conversation; without `write` a member is offered
// no action.
enum class ConversationScope : std::uint8_t { read, write };
STORVANE_JSON_ENUM(ConversationScope, read, write)

// How much history a member sees; the service knows one policy only, so it
// is written the same in every membership.
enum class HistoryPolicy : std::uint8_t { full_conversation };
STORVANE_JSON_ENUM(HistoryPolicy, full_conversation)

// The three below come only in the administrator's replies.
enum class BusinessStage : std::uint8_t { planning_first_store, selling_online, managing_multiple_stores };
STORVANE_JSON_ENUM(BusinessStage, planning_first_store, selling_online, managing_multiple_stores)

enum class PreferredContact : std::uint8_t { email, phone };
STORVANE_JSON_ENUM(PreferredContact, email, phone)

enum class CertificationStatus : std::uint8_t { pending, reviewing, approved, rejected };
STORVANE_JSON_ENUM(CertificationStatus, pending, reviewing, approved, rejected)

} // namespace storvane::domain
