#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/Bill.h"
#include "domain/ClientMessageContent.h"
#include "domain/Codecs.h"
#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/Membership.h"
#include "domain/Notification.h"
#include "domain/Product.h"
#include "domain/Replies.h"
#include "domain/SignIn.h"
#include "domain/Store.h"
#include "domain/StoreGroup.h"
#include "domain/SubOrder.h"
#include "domain/UserProfile.h"
#include "domain/VisibleMessage.h"
#include "json/JsonReadError.h"

// The entry points through which whole JSON documents enter and leave the
// domain: REST reply bodies and the JSON columns of the local store.
//
// Every parse_* reads one value with a fresh nesting budget and then allows
// only blanks up to the end of the input; a reply body and a column text are
// read alike (strings are checked as UTF-8 in both). Every *_to_json gives
// the compact text that the matching column holds; equal values give
// identical text.
namespace storvane::domain {

// ---- REST reply bodies --------------------------------------------------------

json::Result<ErrorResponse> parse_error_response(std::string_view body);
json::Result<WindowsAppRelease> parse_windows_app_release(std::string_view body);
json::Result<AuthResponse> parse_auth_response(std::string_view body);
json::Result<ProductCategoryChanges> parse_product_category_changes(std::string_view body);
json::Result<UserProfile> parse_user_profile(std::string_view body);
json::Result<std::vector<ContactInquiry>> parse_contact_inquiry_list(std::string_view body);
json::Result<MessageSyncResponse> parse_message_sync_response(std::string_view body);
json::Result<std::vector<ProviderCertificationListItem>>
parse_provider_certification_list(std::string_view body);

// ---- request bodies ---------------------------------------------------------------

void write_login_request(std::string& out, LoginRequest const& request);
void write_register_request(std::string& out, RegisterRequest const& request);
// The body of a command post.
void write_outgoing_message(std::string& out, OutgoingMessage const& message);

// ---- JSON columns ------------------------------------------------------------------

json::Result<UserProfile> parse_user_profile_column(std::string_view text);
json::Result<ConversationMembershipMetadata> parse_membership_metadata_column(std::string_view text);
json::Result<StoreDefinition> parse_store_definition_column(std::string_view text);
json::Result<std::vector<std::int64_t>> parse_id_list_column(std::string_view text);
json::Result<StoreGroup> parse_store_group_column(std::string_view text);
json::Result<ProductCategory> parse_product_category_column(std::string_view text);
json::Result<SubOrderDefinition> parse_sub_order_definition_column(std::string_view text);
json::Result<SupplierProductDefinition> parse_supplier_product_definition_column(std::string_view text);
json::Result<VisibleMessage> parse_visible_message_column(std::string_view text);
// An error inside the subject's payload carries no position: the payload is
// read once the whole object has been.
json::Result<ConversationSubject> parse_conversation_subject_column(std::string_view text);
json::Result<ConversationContext> parse_conversation_context_column(std::string_view text);
json::Result<Notification> parse_notification_column(std::string_view text);
json::Result<BillProjection> parse_bill_projection_column(std::string_view text);
json::Result<SubOrderStatusDetail> parse_sub_order_status_detail_column(std::string_view text);

std::string user_profile_to_json(UserProfile const& profile);
std::string membership_metadata_to_json(ConversationMembershipMetadata const& metadata);
std::string store_definition_to_json(StoreDefinition const& definition);
std::string category_ids_to_json(std::vector<std::int64_t> const& ids);
std::string store_group_to_json(StoreGroup const& group);
std::string product_category_to_json(ProductCategory const& category);
std::string sub_order_definition_to_json(SubOrderDefinition const& definition);
std::string supplier_product_definition_to_json(SupplierProductDefinition const& definition);
// The stored form of a received message.
void write_visible_message(std::string& out, VisibleMessage const& message);
std::string conversation_subject_to_json(ConversationSubject const& subject);
std::string conversation_context_to_json(ConversationContext const& context);
std::string notification_to_json(Notification const& notification);
std::string bill_projection_to_json(BillProjection const& bill);
std::string sub_order_status_detail_to_json(SubOrderStatusDetail const& detail);

} // namespace storvane::domain
