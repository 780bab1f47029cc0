/*
 * Models the content of a conversation message as one variant over small value records, each with
 * defaulted equality and a JSON description beside it. A record converts into MessageContent and
 * is read back by asking the variant which kind it holds. Related kinds refer to one another by id
 * rather than by nesting, as when a response names the message it answers. Adding a kind takes
 * three steps: the type, its JSON line and its entry in the variant's list.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "domain/Bill.h"
#include "domain/ConversationSubject.h"
#include "domain/Kinds.h"
#include "domain/Membership.h"
#include "domain/Notification.h"
#include "domain/Order.h"
#include "domain/PlainEnums.h"
#include "domain/Product.h"
#include "domain/ProviderQualification.h"
#include "domain/Store.h"
#include "domain/StoreGroup.h"
#include "domain/SubOrder.h"
#include "domain/UserProfile.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

namespace storvane::domain {

// The content of one conversation message: everything that happens on the
// service reaches the user as one of these kinds. Every payload field is
// required; the kinds that share a shape are still kinds of their own.
namespace message_content {

// First in the variant's list, so a default-constructed MessageContent holds this kind. It must
// stay default-constructible, and putting another kind first would change what a fresh
// MessageContent holds.
struct ConversationCreated {
    ConversationSubject subject;
    // Covers every field and picks up a new one by itself. The variant's equality needs such an
    // operator in each kind it lists.
    friend bool operator==(ConversationCreated const&, ConversationCreated const&) = default;
};
// The fields are named by hand here and in the lines like it, so a member added to a struct must
// be added to its list too.
STORVANE_JSON_RECORD(ConversationCreated, subject)

struct ConversationMemberAdded {
    uuid::Uuid user_id;
    ConversationMembershipMetadata metadata;
    friend bool operator==(ConversationMemberAdded const&, ConversationMemberAdded const&) = default;
};
STORVANE_JSON_RECORD(ConversationMemberAdded, user_id, metadata)

struct ConversationMemberRemoved {
    uuid::Uuid user_id;
    friend bool operator==(ConversationMemberRemoved const&, ConversationMemberRemoved const&) = default;
};
STORVANE_JSON_RECORD(ConversationMemberRemoved, user_id)

struct ConversationGroupAdded {
    // A group is keyed by a 64-bit integer and a member by a UUID, so the two kinds cannot share a
    // record although both carry the same metadata type.
    std::int64_t group_id = 0;
    ConversationMembershipMetadata metadata;
    friend bool operator==(ConversationGroupAdded const&, ConversationGroupAdded const&) = default;
};
STORVANE_JSON_RECORD(ConversationGroupAdded, group_id, metadata)

struct UserRegistered {
    // Merchant is only the starting value of a fresh record. Because payload fields are required,
    // it does not stand in for a role absent from the JSON.
    UserRole role = UserRole::merchant;
    UserProfile profile;
    friend bool operator==(UserRegistered const&, UserRegistered const&) = default;
};
STORVANE_JSON_RECORD(UserRegistered, role, profile)

struct UserProfileUpdated {
    // The profile travels as one value with no mark of what changed; a reader that needs the
    // difference must compare it with the profile it had.
    UserProfile profile;
    friend bool operator==(UserProfileUpdated const&, UserProfileUpdated const&) = default;
};
STORVANE_JSON_RECORD(UserProfileUpdated, profile)

struct NotificationPublished {
    // Notification is itself a variant, so a reader selects twice: a disabled user arrives as
    // NotificationPublished here and as notification::UserDisabled within.
    Notification notification;
    friend bool operator==(NotificationPublished const&, NotificationPublished const&) = default;
};
STORVANE_JSON_RECORD(NotificationPublished, notification)

struct BillCreated {
    std::int64_t bill_id = 0;
    BillCategory category;
    friend bool operator==(BillCreated const&, BillCreated const&) = default;
};
STORVANE_JSON_RECORD(BillCreated, bill_id, category)

struct BillUpdated {
    std::int64_t bill_id = 0;
    BillEvent event;
    // Both amounts count minor units with no currency beside them, unlike Money. 1250 means 12.50
    // only where the currency has two decimals, so the reader must know the currency from
    // elsewhere.
    std::int64_t amount_minor = 0;
    std::int64_t frozen_amount_minor = 0;
    friend bool operator==(BillUpdated const&, BillUpdated const&) = default;
};
STORVANE_JSON_RECORD(BillUpdated, bill_id, event, amount_minor, frozen_amount_minor)

struct CreditLimitGranted {
    std::int64_t amount_minor = 0;
    friend bool operator==(CreditLimitGranted const&, CreditLimitGranted const&) = default;
};
STORVANE_JSON_RECORD(CreditLimitGranted, amount_minor)

struct StoreCreationCompleted {
    // Holds the id without the definition, while StoreCreated holds the definition without an id;
    // neither record can be derived from the other.
    std::int64_t store_id = 0;
    friend bool operator==(StoreCreationCompleted const&, StoreCreationCompleted const&) = default;
};
STORVANE_JSON_RECORD(StoreCreationCompleted, store_id)

struct StoreCreated {
    StoreDefinition definition;
    friend bool operator==(StoreCreated const&, StoreCreated const&) = default;
};
STORVANE_JSON_RECORD(StoreCreated, definition)

STORVANE_UNIT_KIND(StoreCategoryCatalogPresented)

struct StoreCategoriesConfirmed {
    // Order and repeats count in equality: {3, 5} and {5, 3} are different values. The type also
    // admits an empty list.
    std::vector<std::int64_t> category_ids;
    friend bool operator==(StoreCategoriesConfirmed const&, StoreCategoriesConfirmed const&) = default;
};
STORVANE_JSON_RECORD(StoreCategoriesConfirmed, category_ids)

struct OperationsManagerCandidatesPresented {
    std::vector<OperationsManagerCandidate> candidates;
    friend bool operator==(OperationsManagerCandidatesPresented const&,
                           OperationsManagerCandidatesPresented const&) = default;
};
STORVANE_JSON_RECORD(OperationsManagerCandidatesPresented, candidates)

struct OperationsManagerSelected {
    uuid::Uuid provider_user_id;
    friend bool operator==(OperationsManagerSelected const&, OperationsManagerSelected const&) = default;
};
STORVANE_JSON_RECORD(OperationsManagerSelected, provider_user_id)

struct StoreServiceAgreementProposed {
    // The response refers to a proposal by message id, and this record holds none, so the id of
    // the message that brought it has to be kept.
    StoreServiceAgreement agreement;
    friend bool operator==(StoreServiceAgreementProposed const&,
                           StoreServiceAgreementProposed const&) = default;
};
STORVANE_JSON_RECORD(StoreServiceAgreementProposed, agreement)

struct StoreServiceAgreementResponded {
    uuid::Uuid proposal_message_id;
    // False until set, so a fresh record reads as a refusal rather than as consent.
    bool accepted = false;
    friend bool operator==(StoreServiceAgreementResponded const&,
                           StoreServiceAgreementResponded const&) = default;
};
STORVANE_JSON_RECORD(StoreServiceAgreementResponded, proposal_message_id, accepted)

struct StoreConfigurationStarted {
    // Has the same field as StoreCreated, but the variant compares the kind before the value:
    // equal definitions in the two kinds still make unequal contents.
    StoreDefinition definition;
    friend bool operator==(StoreConfigurationStarted const&, StoreConfigurationStarted const&) = default;
};
STORVANE_JSON_RECORD(StoreConfigurationStarted, definition)

STORVANE_UNIT_KIND(StoreActivated)

struct StoreGroupCreated {
    StoreGroup group;
    friend bool operator==(StoreGroupCreated const&, StoreGroupCreated const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupCreated, group)

struct StoreGroupRenamed {
    std::int64_t group_id = 0;
    std::string name;
    friend bool operator==(StoreGroupRenamed const&, StoreGroupRenamed const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupRenamed, group_id, name)

struct StoreGroupDeleted {
    std::int64_t group_id = 0;
    friend bool operator==(StoreGroupDeleted const&, StoreGroupDeleted const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupDeleted, group_id)

struct StoreGroupMembersChanged {
    std::int64_t group_id = 0;
    // Compared element by element, so the same shares in another order make a different value.
    std::vector<StoreGroupMemberShare> members;
    friend bool operator==(StoreGroupMembersChanged const&, StoreGroupMembersChanged const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupMembersChanged, group_id, members)

struct OrderUploaded {
    // Separate from definition.external_order_id, which is text; the two are not interchangeable
    // as keys.
    std::int64_t order_id = 0;
    MerchantOrderDefinition definition;
    friend bool operator==(OrderUploaded const&, OrderUploaded const&) = default;
};
STORVANE_JSON_RECORD(OrderUploaded, order_id, definition)

struct ProviderCertificationApplicationSubmitted {
    std::int64_t certification_id = 0;
    friend bool operator==(ProviderCertificationApplicationSubmitted const&,
                           ProviderCertificationApplicationSubmitted const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationApplicationSubmitted, certification_id)

struct ProviderCertificationCreated {
    ProviderCertificationApplication application;
    friend bool operator==(ProviderCertificationCreated const&,
                           ProviderCertificationCreated const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationCreated, application)

struct ProviderCertificationReviewClaimed {
    // Both ids are plain 64-bit integers, so brace initialisation in the wrong order would
    // compile: {7, 42} means certification 7 and conversation 42.
    std::int64_t certification_id = 0;
    std::int64_t conversation_id = 0;
    friend bool operator==(ProviderCertificationReviewClaimed const&,
                           ProviderCertificationReviewClaimed const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationReviewClaimed, certification_id, conversation_id)

STORVANE_UNIT_KIND(ProviderCertificationReviewStarted)
STORVANE_UNIT_KIND(ProviderCertificationApproved)

struct ProviderCertificationRejected {
    // Free text that may be empty. Approval is a kind without fields, so only a rejection has room
    // for a reason.
    std::string reason;
    friend bool operator==(ProviderCertificationRejected const&,
                           ProviderCertificationRejected const&) = default;
};
STORVANE_JSON_RECORD(ProviderCertificationRejected, reason)

struct ProviderContactConversationReady {
    std::int64_t conversation_id = 0;
    friend bool operator==(ProviderContactConversationReady const&,
                           ProviderContactConversationReady const&) = default;
};
STORVANE_JSON_RECORD(ProviderContactConversationReady, conversation_id)

struct StoreTeamInvitation {
    // Distinct from conversation_interaction::StoreTeamInvitation, which is built from a message
    // id, a store id and an invitee id. This one has neither message nor invitee, so code that
    // makes a prompt of it must take both from elsewhere.
    std::int64_t store_id = 0;
    StoreDefinition definition;
    friend bool operator==(StoreTeamInvitation const&, StoreTeamInvitation const&) = default;
};
STORVANE_JSON_RECORD(StoreTeamInvitation, store_id, definition)

struct StoreTeamInvitationIssued {
    // Two UUIDs of one type: the message comes first and the provider second, and a swap would
    // compile unnoticed.
    uuid::Uuid invitation_message_id;
    uuid::Uuid provider_user_id;
    friend bool operator==(StoreTeamInvitationIssued const&, StoreTeamInvitationIssued const&) = default;
};
STORVANE_JSON_RECORD(StoreTeamInvitationIssued, invitation_message_id, provider_user_id)

struct ConversationTextSent {
    std::string text;
    friend bool operator==(ConversationTextSent const&, ConversationTextSent const&) = default;
};
STORVANE_JSON_RECORD(ConversationTextSent, text)

struct StoreTeamInvitationResponded {
    // The same kind of key by which remove_store_team_invitation_interaction picks the entries to
    // drop.
    uuid::Uuid invitation_message_id;
    bool accepted = false;
    friend bool operator==(StoreTeamInvitationResponded const&,
                           StoreTeamInvitationResponded const&) = default;
};
STORVANE_JSON_RECORD(StoreTeamInvitationResponded, invitation_message_id, accepted)

struct SupplierProductCreated {
    std::int64_t product_id = 0;
    SupplierProductDefinition definition;
    friend bool operator==(SupplierProductCreated const&, SupplierProductCreated const&) = default;
};
STORVANE_JSON_RECORD(SupplierProductCreated, product_id, definition)

struct SupplierProductUpdated {
    // An update carries a definition in the same shape as a creation, so the kind alone tells
    // which of the two happened.
    std::int64_t product_id = 0;
    SupplierProductDefinition definition;
    friend bool operator==(SupplierProductUpdated const&, SupplierProductUpdated const&) = default;
};
STORVANE_JSON_RECORD(SupplierProductUpdated, product_id, definition)

struct ProductCategoryCreated {
    ProductCategory category;
    friend bool operator==(ProductCategoryCreated const&, ProductCategoryCreated const&) = default;
};
STORVANE_JSON_RECORD(ProductCategoryCreated, category)

struct ProductCategoryUpdated {
    ProductCategory category;
    friend bool operator==(ProductCategoryUpdated const&, ProductCategoryUpdated const&) = default;
};
STORVANE_JSON_RECORD(ProductCategoryUpdated, category)

// The program fetches the category changes instead of keeping this message.
STORVANE_UNIT_KIND(ProductCategoriesChanged)

struct SubOrderCreated {
    SubOrderDefinition definition;
    friend bool operator==(SubOrderCreated const&, SubOrderCreated const&) = default;
};
STORVANE_JSON_RECORD(SubOrderCreated, definition)

struct SubOrderStatusChanged {
    // Nothing in the record ties the two fields together: assigning a status leaves the detail as
    // it was.
    SubOrderStatus status = SubOrderStatus::pending;
    SubOrderStatusDetail detail;
    friend bool operator==(SubOrderStatusChanged const&, SubOrderStatusChanged const&) = default;
};
STORVANE_JSON_RECORD(SubOrderStatusChanged, status, detail)

STORVANE_UNIT_KIND(ConversationClosed)

} // namespace message_content

// Deriving from the variant gives the set a name of its own, while std::get_if and its like still
// accept it. Every kind must be complete here, hence the place after them all. A kind's position
// in the list is its index(), and a struct absent from the list cannot be held. The inherited
// constructors let a kind convert directly, as in MessageContent{ConversationClosed{}}.
struct MessageContent
    : std::variant<
          message_content::ConversationCreated, message_content::ConversationMemberAdded,
          message_content::ConversationMemberRemoved, message_content::ConversationGroupAdded,
          message_content::UserRegistered, message_content::UserProfileUpdated,
          message_content::NotificationPublished, message_content::BillCreated, message_content::BillUpdated,
          message_content::CreditLimitGranted, message_content::StoreCreationCompleted,
          message_content::StoreCreated, message_content::StoreCategoryCatalogPresented,
          message_content::StoreCategoriesConfirmed, message_content::OperationsManagerCandidatesPresented,
          message_content::OperationsManagerSelected, message_content::StoreServiceAgreementProposed,
          message_content::StoreServiceAgreementResponded, message_content::StoreConfigurationStarted,
          message_content::StoreActivated, message_content::StoreGroupCreated,
          message_content::StoreGroupRenamed, message_content::StoreGroupDeleted,
          message_content::StoreGroupMembersChanged, message_content::OrderUploaded,
          message_content::ProviderCertificationApplicationSubmitted,
          message_content::ProviderCertificationCreated, message_content::ProviderCertificationReviewClaimed,
          message_content::ProviderCertificationReviewStarted, message_content::ProviderCertificationApproved,
          message_content::ProviderCertificationRejected, message_content::ProviderContactConversationReady,
          message_content::StoreTeamInvitation, message_content::StoreTeamInvitationIssued,
          message_content::ConversationTextSent, message_content::StoreTeamInvitationResponded,
          message_content::SupplierProductCreated, message_content::SupplierProductUpdated,
          message_content::ProductCategoryCreated, message_content::ProductCategoryUpdated,
          message_content::ProductCategoriesChanged, message_content::SubOrderCreated,
          message_content::SubOrderStatusChanged, message_content::ConversationClosed> {
    using variant::variant;

    // Copying, moving, destroying and comparing a variant of 44 kinds is
    // much code; it is compiled once, in MessageContent.cpp.
    MessageContent() noexcept;
    MessageContent(MessageContent const&);
    MessageContent(MessageContent&&) noexcept;
    MessageContent& operator=(MessageContent const&);
    MessageContent& operator=(MessageContent&&) noexcept;
    ~MessageContent();
    friend bool operator==(MessageContent const&, MessageContent const&);
};
// Describes the variant as a whole; the payload of each kind is described by its own line above.
STORVANE_JSON_TAGGED(MessageContent, adjacent)

} // namespace storvane::domain
