#include "base/Try.h"
#include "domain/Payloads.h"
#include "workspace/Notifications.h"

namespace storvane::workspace {

database::StoreResult<std::vector<NotificationEntry>> load_notifications(sqlite::Connection& connection) {
    std::vector<NotificationEntry> entries;
    // From the notifications' own rows, each message found by its id: left
    // to choose, the engine walks every stored message in inbox order to
    // spare the sort of a few notifications, and reads the whole file.
    auto query = SV_TRY(connection.prepare(
        "SELECT n.message_id, n.notification_json, n.created_at, n.is_read FROM notification_projection n "
        "CROSS JOIN synced_messages m ON m.message_id = n.message_id ORDER BY m.inbox_id DESC"));
    while (SV_TRY(query.step())) {
        NotificationEntry entry;
        auto id = uuid::Uuid::parse(SV_TRY(query.column_text_view(0)));
        if (!id) return database::refuse("invalid notification message id: " + id.error());
        entry.message_id = *id;
        entry.notification = SV_TRY(domain::parse_notification_column(SV_TRY(query.column_text_view(1))));
        auto created = time::parse_rfc3339(SV_TRY(query.column_text_view(2)));
        if (!created) return database::refuse("invalid notification timestamp: " + created.error());
        entry.created_at = *created;
        entry.is_read = SV_TRY(query.column_int64(3)) != 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

database::StoreStatus mark_notification_read(sqlite::Connection& connection,
                                             database::ProjectionEvents const& events,
                                             uuid::Uuid const& message_id) {
    auto changed = SV_TRY(connection.execute(
        "UPDATE notification_projection SET is_read = 1 WHERE message_id = ?1 AND is_read = 0",
        message_id.to_string()));
    if (changed > 1) return database::refuse("notification message id is not unique");
    if (changed == 1) database::publish_projection_change(events, {database::ProjectionTopic::Notifications});
    return {};
}

database::StoreStatus mark_all_notifications_read(sqlite::Connection& connection,
                                                  database::ProjectionEvents const& events) {
    auto changed =
        SV_TRY(connection.execute("UPDATE notification_projection SET is_read = 1 WHERE is_read = 0"));
    if (changed > 0) database::publish_projection_change(events, {database::ProjectionTopic::Notifications});
    return {};
}

} // namespace storvane::workspace
