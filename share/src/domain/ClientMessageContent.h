/*
 * Describes the body of a command post from the outside in: an OutgoingMessage pairs the sender's
 * id with a ClientMessageContent, which holds one of the command structs. Two commands nest a
 * further variant: AdvanceSubOrder a SupplierSubOrderAction, and ReviewProviderCertification a
 * ReviewDecision. Commands that answer a prompt carry the id of the prompt's message, which passes
 * through ConversationInteraction and then ConversationAction. A struct with fields is paired with
 * a JSON record that lists them, and the two have to change together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "domain/Kinds.h"
#include "domain/Order.h"
#include "domain/Product.h"
#include "domain/ProviderQualification.h"
#include "domain/Store.h"
#include "domain/StoreGroup.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

// The commands the program posts into conversations. They are only written;
// their effect comes back as ordinary messages.
namespace storvane::domain {

// The supplier's step on a sub-order.
namespace supplier_sub_order_action {

STORVANE_UNIT_KIND(StartPreparing)

struct ReportCannotShip {
    std::string reason;
    friend bool operator==(ReportCannotShip const&, ReportCannotShip const&) = default;
};
STORVANE_JSON_RECORD(ReportCannotShip, reason)

struct MarkShipped {
    std::string carrier;
    std::string tracking_number;
    friend bool operator==(MarkShipped const&, MarkShipped const&) = default;
};
STORVANE_JSON_RECORD(MarkShipped, carrier, tracking_number)

} // namespace supplier_sub_order_action

// Starts as StartPreparing, the first alternative, when nothing is assigned, so the sender has to
// set the step explicitly.
struct SupplierSubOrderAction
    : std::variant<supplier_sub_order_action::StartPreparing, supplier_sub_order_action::ReportCannotShip,
                   supplier_sub_order_action::MarkShipped> {
    using variant::variant;
    friend bool operator==(SupplierSubOrderAction const&, SupplierSubOrderAction const&) = default;
};
// Adjacent tagging here, internal for ReviewDecision: the choice is part of the JSON form, so
// changing it changes what is written and what can be read.
STORVANE_JSON_TAGGED(SupplierSubOrderAction, adjacent)

// An administrator's decision on a certification under review.
namespace review_decision {

STORVANE_UNIT_KIND(Approve)

// The applicant sees the reason in the conversation.
struct Reject {
    std::string reason;
    friend bool operator==(Reject const&, Reject const&) = default;
};
STORVANE_JSON_RECORD(Reject, reason)

} // namespace review_decision

// A default-constructed value holds Approve, because that comes first; a decision nobody has made
// yet must not be represented by one.
struct ReviewDecision : std::variant<review_decision::Approve, review_decision::Reject> {
    using variant::variant;
    friend bool operator==(ReviewDecision const&, ReviewDecision const&) = default;
};
STORVANE_JSON_TAGGED(ReviewDecision, internal)

// The answers to prompts name the prompt's message; they say "accept" where
// the messages that report them later say "accepted".
namespace client_message_content {

struct SendConversationText {
    std::string text;
    friend bool operator==(SendConversationText const&, SendConversationText const&) = default;
};
STORVANE_JSON_RECORD(SendConversationText, text)

struct RespondToStoreTeamInvitation {
    // Taken from the StoreTeamInvitation prompt by way of the action offered to the invitee; the
    // action also holds the store_id, which this command leaves out.
    uuid::Uuid invitation_message_id;
    // Starts as false, so an answer that nobody set declines the invitation.
    bool accept = false;
    friend bool operator==(RespondToStoreTeamInvitation const&,
                           RespondToStoreTeamInvitation const&) = default;
};
STORVANE_JSON_RECORD(RespondToStoreTeamInvitation, invitation_message_id, accept)

struct InviteProviderToStoreTeam {
    uuid::Uuid provider_user_id;
    friend bool operator==(InviteProviderToStoreTeam const&, InviteProviderToStoreTeam const&) = default;
};
STORVANE_JSON_RECORD(InviteProviderToStoreTeam, provider_user_id)

struct CreateStore {
    StoreDefinition definition;
    friend bool operator==(CreateStore const&, CreateStore const&) = default;
};
STORVANE_JSON_RECORD(CreateStore, definition)

struct ConfirmStoreCategories {
    uuid::Uuid catalog_message_id;
    // The ids are kept as given, order and repeats included, and equality sees both: {3, 5} and
    // {5, 3} are different commands.
    std::vector<std::int64_t> category_ids;
    friend bool operator==(ConfirmStoreCategories const&, ConfirmStoreCategories const&) = default;
};
STORVANE_JSON_RECORD(ConfirmStoreCategories, catalog_message_id, category_ids)

struct SelectOperationsManager {
    uuid::Uuid candidates_message_id;
    uuid::Uuid provider_user_id;
    friend bool operator==(SelectOperationsManager const&, SelectOperationsManager const&) = default;
};
STORVANE_JSON_RECORD(SelectOperationsManager, candidates_message_id, provider_user_id)

struct ProposeStoreServiceAgreement {
    // This is the type from namespace domain, not the prompt of the same name in
    // conversation_interaction, which holds only ids.
    StoreServiceAgreement agreement;
    friend bool operator==(ProposeStoreServiceAgreement const&,
                           ProposeStoreServiceAgreement const&) = default;
};
STORVANE_JSON_RECORD(ProposeStoreServiceAgreement, agreement)

struct RespondToStoreServiceAgreement {
    uuid::Uuid proposal_message_id;
    bool accept = false;
    friend bool operator==(RespondToStoreServiceAgreement const&,
                           RespondToStoreServiceAgreement const&) = default;
};
STORVANE_JSON_RECORD(RespondToStoreServiceAgreement, proposal_message_id, accept)

STORVANE_UNIT_KIND(ActivateStore)

struct CreateStoreGroup {
    std::string name;
    friend bool operator==(CreateStoreGroup const&, CreateStoreGroup const&) = default;
};
STORVANE_JSON_RECORD(CreateStoreGroup, name)

struct RenameStoreGroup {
    std::int64_t group_id = 0;
    std::string name;
    friend bool operator==(RenameStoreGroup const&, RenameStoreGroup const&) = default;
};
STORVANE_JSON_RECORD(RenameStoreGroup, group_id, name)

struct DeleteStoreGroup {
    std::int64_t group_id = 0;
    friend bool operator==(DeleteStoreGroup const&, DeleteStoreGroup const&) = default;
};
STORVANE_JSON_RECORD(DeleteStoreGroup, group_id)

struct SetStoreGroupMembers {
    std::int64_t group_id = 0;
    std::vector<StoreGroupMemberShare> members;
    friend bool operator==(SetStoreGroupMembers const&, SetStoreGroupMembers const&) = default;
};
STORVANE_JSON_RECORD(SetStoreGroupMembers, group_id, members)

struct UploadOrder {
    MerchantOrderDefinition definition;
    friend bool operator==(UploadOrder const&, UploadOrder const&) = default;
};
STORVANE_JSON_RECORD(UploadOrder, definition)

struct ApplyForProviderCertification {
    ProviderCertificationApplication application;
    friend bool operator==(ApplyForProviderCertification const&,
                           ApplyForProviderCertification const&) = default;
};
STORVANE_JSON_RECORD(ApplyForProviderCertification, application)

struct ClaimProviderCertificationReview {
    std::int64_t certification_id = 0;
    friend bool operator==(ClaimProviderCertificationReview const&,
                           ClaimProviderCertificationReview const&) = default;
};
STORVANE_JSON_RECORD(ClaimProviderCertificationReview, certification_id)

struct ReviewProviderCertification {
    // No certification id goes with the decision, unlike the claim above: the action for it is
    // offered only in a ProviderCertification conversation, whose subject holds the id.
    ReviewDecision decision;
    friend bool operator==(ReviewProviderCertification const&, ReviewProviderCertification const&) = default;
};
STORVANE_JSON_RECORD(ReviewProviderCertification, decision)

struct AddProviderContact {
    uuid::Uuid provider_user_id;
    friend bool operator==(AddProviderContact const&, AddProviderContact const&) = default;
};
STORVANE_JSON_RECORD(AddProviderContact, provider_user_id)

struct CreateSupplierProduct {
    SupplierProductDefinition definition;
    friend bool operator==(CreateSupplierProduct const&, CreateSupplierProduct const&) = default;
};
STORVANE_JSON_RECORD(CreateSupplierProduct, definition)

struct UpdateSupplierProduct {
    std::int64_t product_id = 0;
    // The full definition, of the same type that CreateSupplierProduct carries, so an update does
    // not list single changed fields. The id stays outside it, since creating a product uses the
    // type without one.
    SupplierProductDefinition definition;
    friend bool operator==(UpdateSupplierProduct const&, UpdateSupplierProduct const&) = default;
};
STORVANE_JSON_RECORD(UpdateSupplierProduct, product_id, definition)

struct CreateProductCategory {
    ProductCategoryDefinition definition;
    friend bool operator==(CreateProductCategory const&, CreateProductCategory const&) = default;
};
STORVANE_JSON_RECORD(CreateProductCategory, definition)

struct UpdateProductCategory {
    std::int64_t category_id = 0;
    ProductCategoryDefinition definition;
    // Starts as false and is part of the update: a sender that only edits the definition has to
    // copy the category's current state here, or the command says inactive.
    bool active = false;
    friend bool operator==(UpdateProductCategory const&, UpdateProductCategory const&) = default;
};
STORVANE_JSON_RECORD(UpdateProductCategory, category_id, definition, active)

struct AdvanceSubOrder {
    // The sub-order is not named here; its conversation has it as subject, and the path of the
    // post names the conversation.
    SupplierSubOrderAction action;
    friend bool operator==(AdvanceSubOrder const&, AdvanceSubOrder const&) = default;
};
STORVANE_JSON_RECORD(AdvanceSubOrder, action)

} // namespace client_message_content

// Default construction gives SendConversationText with an empty text. A new command can be sent
// only once it is listed here, and code that visits the variant without a catch-all then has to
// handle it too.
struct ClientMessageContent
    : std::variant<
          client_message_content::SendConversationText, client_message_content::RespondToStoreTeamInvitation,
          client_message_content::InviteProviderToStoreTeam, client_message_content::CreateStore,
          client_message_content::ConfirmStoreCategories, client_message_content::SelectOperationsManager,
          client_message_content::ProposeStoreServiceAgreement,
          client_message_content::RespondToStoreServiceAgreement, client_message_content::ActivateStore,
          client_message_content::CreateStoreGroup, client_message_content::RenameStoreGroup,
          client_message_content::DeleteStoreGroup, client_message_content::SetStoreGroupMembers,
          client_message_content::UploadOrder, client_message_content::ApplyForProviderCertification,
          client_message_content::ClaimProviderCertificationReview,
          client_message_content::ReviewProviderCertification, client_message_content::AddProviderContact,
          client_message_content::CreateSupplierProduct, client_message_content::UpdateSupplierProduct,
          client_message_content::CreateProductCategory, client_message_content::UpdateProductCategory,
          client_message_content::AdvanceSubOrder> {
    using variant::variant;

    // Compiled once, in ClientMessageContent.cpp, like those of MessageContent.
    ClientMessageContent() noexcept;
    // Declaring the destructor or the copy operations turns off the implicit moves, so the whole
    // set is spelled out; without the move pair, a move would quietly copy strings and vectors.
    ClientMessageContent(ClientMessageContent const&);
    // The noexcept lets std::vector move elements instead of copying them when it grows. It is a
    // firm promise: an exception escaping here would end in std::terminate.
    ClientMessageContent(ClientMessageContent&&) noexcept;
    ClientMessageContent& operator=(ClientMessageContent const&);
    ClientMessageContent& operator=(ClientMessageContent&&) noexcept;
    ~ClientMessageContent();
    // Not defaulted here, unlike its neighbours, so the comparison across the many alternatives is
    // compiled in one place.
    friend bool operator==(ClientMessageContent const&, ClientMessageContent const&);
};
STORVANE_JSON_TAGGED(ClientMessageContent, adjacent)

// The body of every command post; the conversation is named by the path.
// The id is the sender's: a repeated post repeats it.
struct OutgoingMessage {
    uuid::Uuid id;
    ClientMessageContent content;

    // The id takes part in equality, so the same content under two ids makes two unequal messages.
    friend bool operator==(OutgoingMessage const&, OutgoingMessage const&) = default;
};
STORVANE_JSON_RECORD(OutgoingMessage, id, content)

} // namespace storvane::domain
