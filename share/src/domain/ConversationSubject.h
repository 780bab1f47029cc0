#pragma once

#include <cstdint>
#include <variant>

#include "domain/Kinds.h"
#include "json/Describe.h"

namespace storvane::domain {

// What a conversation is about. The first seven kinds name a user-level or
// contact conversation and carry nothing; the others carry the id of their
// store, certification or sub-order.
namespace conversation_subject {

#define STORVANE_SUBJECT_WITH_ID(Kind, key)                                                                  \
    struct Kind {                                                                                            \
        std::int64_t key = 0;                                                                                \
        friend bool operator==(Kind const&, Kind const&) = default;                                          \
    };                                                                                                       \
    STORVANE_JSON_RECORD(Kind, key)

STORVANE_UNIT_KIND(UserConfig)
STORVANE_UNIT_KIND(UserNotifications)
STORVANE_UNIT_KIND(UserBills)
STORVANE_UNIT_KIND(SupplierProducts)
STORVANE_UNIT_KIND(NotificationBroadcast)
STORVANE_UNIT_KIND(EventBroadcast)
STORVANE_UNIT_KIND(ProviderContact)
STORVANE_SUBJECT_WITH_ID(BuildStore, store_id)
STORVANE_SUBJECT_WITH_ID(StoreConfig, store_id)
STORVANE_SUBJECT_WITH_ID(StoreDefault, store_id)
STORVANE_SUBJECT_WITH_ID(StoreOrders, store_id)
STORVANE_SUBJECT_WITH_ID(StoreListings, store_id)
STORVANE_SUBJECT_WITH_ID(StoreTasks, store_id)
STORVANE_SUBJECT_WITH_ID(ProviderCertification, certification_id)
STORVANE_SUBJECT_WITH_ID(SubOrder, sub_order_id)

#undef STORVANE_SUBJECT_WITH_ID

} // namespace conversation_subject

// Kinds in declaration order: the order of the unknown-tag error's list, and
// the split that the conversation actions make (positions 0 to 5 are the
// user-level conversations).
struct ConversationSubject
    : std::variant<conversation_subject::UserConfig, conversation_subject::UserNotifications,
                   conversation_subject::UserBills, conversation_subject::SupplierProducts,
                   conversation_subject::NotificationBroadcast, conversation_subject::EventBroadcast,
                   conversation_subject::ProviderContact, conversation_subject::BuildStore,
                   conversation_subject::StoreConfig, conversation_subject::StoreDefault,
                   conversation_subject::StoreOrders, conversation_subject::StoreListings,
                   conversation_subject::StoreTasks, conversation_subject::ProviderCertification,
                   conversation_subject::SubOrder> {
    using variant::variant;
    friend bool operator==(ConversationSubject const&, ConversationSubject const&) = default;
};
STORVANE_JSON_TAGGED(ConversationSubject, internal)

} // namespace storvane::domain
