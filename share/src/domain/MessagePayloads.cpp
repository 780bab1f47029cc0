// The entry points of the documents that hold tagged values.

#include "domain/Payloads.h"
#include "json/Json.h"

namespace storvane::domain {

json::Result<MessageSyncResponse> parse_message_sync_response(std::string_view body) {
    return json::parse<MessageSyncResponse>(body);
}

json::Result<std::vector<ProviderCertificationListItem>>
parse_provider_certification_list(std::string_view body) {
    // The list is the whole document here, with no record around it.
    return json::parse<std::vector<ProviderCertificationListItem>>(body);
}

void write_outgoing_message(std::string& out, OutgoingMessage const& message) {
    // Fills a string that the caller supplies, where the *_to_json functions return a new one.
    json::write(out, message);
}

json::Result<VisibleMessage> parse_visible_message_column(std::string_view text) {
    // Counterpart of write_visible_message. Both use VisibleMessage's JSON form, so changing that
    // form also affects messages already stored.
    return json::parse<VisibleMessage>(text);
}

json::Result<ConversationSubject> parse_conversation_subject_column(std::string_view text) {
    return json::parse<ConversationSubject>(text);
}

json::Result<ConversationContext> parse_conversation_context_column(std::string_view text) {
    return json::parse<ConversationContext>(text);
}

json::Result<Notification> parse_notification_column(std::string_view text) {
    // Reads a bare Notification, not the NotificationPublished content around it; text of the
    // outer kind is a different document.
    return json::parse<Notification>(text);
}

json::Result<BillProjection> parse_bill_projection_column(std::string_view text) {
    return json::parse<BillProjection>(text);
}

json::Result<SubOrderStatusDetail> parse_sub_order_status_detail_column(std::string_view text) {
    // The text holds the detail alone. The status that stands beside it in SubOrderStatusChanged
    // is no part of this value and has to come from elsewhere.
    return json::parse<SubOrderStatusDetail>(text);
}

void write_visible_message(std::string& out, VisibleMessage const& message) {
    json::write(out, message);
}

std::string conversation_subject_to_json(ConversationSubject const& subject) {
    return json::to_json(subject);
}

std::string conversation_context_to_json(ConversationContext const& context) {
    // Must name the same type as parse_conversation_context_column, or the stored text could no
    // longer be read back.
    return json::to_json(context);
}

std::string notification_to_json(Notification const& notification) {
    return json::to_json(notification);
}

std::string bill_projection_to_json(BillProjection const& bill) {
    return json::to_json(bill);
}

std::string sub_order_status_detail_to_json(SubOrderStatusDetail const& detail) {
    return json::to_json(detail);
}

} // namespace storvane::domain
