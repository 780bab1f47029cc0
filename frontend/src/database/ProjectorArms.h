/*
 * Declares one overload of project for each type of message content, so the payload's static type
 * picks the arm. Each arm gets the same ProjectionInput, works on the projection tables through
 * its connection, and returns the topics it changed or a refusal. The arms call no other arm; they
 * meet only in the tables of the open transaction and in the memo of conversation subjects. Order
 * therefore matters: a conversation must be created before it can be closed, and a sub-order
 * before its status can change.
 */
#pragma once

// One arm of the projector for each kind of message, chosen by the kind of
// its content. Internal to the projector.

#include "database/ProjectorSteps.h"
#include "domain/MessageContent.h"

namespace storvane::database {

namespace kind = domain::message_content;

// Conversations and their members (ProjectorConversations.cpp).
ArmResult project(ProjectionInput const&, kind::ConversationCreated const&);
ArmResult project(ProjectionInput const&, kind::ConversationMemberAdded const&);
ArmResult project(ProjectionInput const&, kind::ConversationMemberRemoved const&);
ArmResult project(ProjectionInput const&, kind::ConversationGroupAdded const&);
ArmResult project(ProjectionInput const&, kind::ConversationClosed const&);
// Refused whatever it carries, unlike the kinds further down that succeed with an empty topic set.
ArmResult project(ProjectionInput const&, kind::ProductCategoriesChanged const&);
// Kinds that only show in the conversation.
ArmResult project(ProjectionInput const&, kind::ProviderCertificationCreated const&);
ArmResult project(ProjectionInput const&, kind::ProviderCertificationReviewStarted const&);
ArmResult project(ProjectionInput const&, kind::ProviderCertificationApproved const&);
ArmResult project(ProjectionInput const&, kind::ProviderCertificationRejected const&);
// Leaves the pending prompts alone; StoreTeamInvitation is the kind that adds one.
ArmResult project(ProjectionInput const&, kind::StoreTeamInvitationIssued const&);
ArmResult project(ProjectionInput const&, kind::ConversationTextSent const&);
// Kinds that change nothing here.
ArmResult project(ProjectionInput const&, kind::StoreCreationCompleted const&);
ArmResult project(ProjectionInput const&, kind::ProviderCertificationApplicationSubmitted const&);
ArmResult project(ProjectionInput const&, kind::ProviderCertificationReviewClaimed const&);
ArmResult project(ProjectionInput const&, kind::ProviderContactConversationReady const&);
ArmResult project(ProjectionInput const&, kind::ProductCategoryCreated const&);
ArmResult project(ProjectionInput const&, kind::ProductCategoryUpdated const&);

// The current user, notifications, bills and credit (ProjectorUser.cpp).
ArmResult project(ProjectionInput const&, kind::UserRegistered const&);
ArmResult project(ProjectionInput const&, kind::UserProfileUpdated const&);
ArmResult project(ProjectionInput const&, kind::NotificationPublished const&);
ArmResult project(ProjectionInput const&, kind::BillCreated const&);
ArmResult project(ProjectionInput const&, kind::BillUpdated const&);
ArmResult project(ProjectionInput const&, kind::CreditLimitGranted const&);

// Stores and their configuration dialogue (ProjectorStores.cpp).
ArmResult project(ProjectionInput const&, kind::StoreCreated const&);
ArmResult project(ProjectionInput const&, kind::StoreCategoryCatalogPresented const&);
ArmResult project(ProjectionInput const&, kind::StoreCategoriesConfirmed const&);
ArmResult project(ProjectionInput const&, kind::OperationsManagerCandidatesPresented const&);
ArmResult project(ProjectionInput const&, kind::OperationsManagerSelected const&);
ArmResult project(ProjectionInput const&, kind::StoreServiceAgreementProposed const&);
ArmResult project(ProjectionInput const&, kind::StoreServiceAgreementResponded const&);
// From here the conversation must be about a StoreConfig, whereas StoreCreated and
// StoreCategoriesConfirmed need a BuildStore. This arm also moves the store's row out of the
// pending table, so categories confirmed before it are carried over.
ArmResult project(ProjectionInput const&, kind::StoreConfigurationStarted const&);
ArmResult project(ProjectionInput const&, kind::StoreActivated const&);

// Supplier products, orders and sub-orders (ProjectorOrders.cpp).
ArmResult project(ProjectionInput const&, kind::SupplierProductCreated const&);
ArmResult project(ProjectionInput const&, kind::SupplierProductUpdated const&);
ArmResult project(ProjectionInput const&, kind::OrderUploaded const&);
ArmResult project(ProjectionInput const&, kind::SubOrderCreated const&);
// Finds its row by conversation, not by a sub-order id, and is refused unless exactly one row
// matched.
ArmResult project(ProjectionInput const&, kind::SubOrderStatusChanged const&);

// Store groups and team invitations (ProjectorGroups.cpp).
ArmResult project(ProjectionInput const&, kind::StoreGroupCreated const&);
ArmResult project(ProjectionInput const&, kind::StoreGroupRenamed const&);
ArmResult project(ProjectionInput const&, kind::StoreGroupDeleted const&);
// Succeeds with no topics when the group is unknown, where a rename of the same group is refused.
ArmResult project(ProjectionInput const&, kind::StoreGroupMembersChanged const&);
ArmResult project(ProjectionInput const&, kind::StoreTeamInvitation const&);
// Refused unless the invitation it answers is still among the conversation's pending prompts.
ArmResult project(ProjectionInput const&, kind::StoreTeamInvitationResponded const&);

} // namespace storvane::database
