// The notification list: its load and read marks on the local tables, the
// coroutine that keeps it, and the page that shows it.

#include "workspace/Notifications.h"

#include <algorithm>
#include <cstdio>

#include "WorkspaceHost.h"
#include "workspace/NotificationHeader.h"
#include "workspace/NotificationsPage.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::workspace;

namespace {

constexpr char const* welcome_json = R"({"type":"welcome"})";
constexpr char const* access_lost_json =
    R"({"type":"conversation_access_lost","data":{"conversation_id":4}})";

// A notification published by message `number`, stored at `inbox_id`.
void add_notification(ProjectionStore& store, int number, std::int64_t inbox_id, std::string_view json,
                      std::string_view created_at = "2026-03-05T09:07:00+00:00", std::int64_t is_read = 0,
                      bool stored_message = true) {
    if (stored_message)
        store.add_message(
            message(1, domain::message_content::ConversationTextSent{"n"}, std::nullopt, number, inbox_id));
    ok(store.connection().execute(
        "INSERT INTO notification_projection (message_id, notification_json, created_at, "
        "is_read) VALUES (?1, ?2, ?3, ?4)",
        id_text(number), json, created_at, is_read));
}

database::StoreResult<std::vector<NotificationEntry>> load(WorkspaceHost& fixture) {
    return load_notifications(fixture.store.connection());
}

TEST(NotificationStore, LoadsStoredNotificationsNewestFirstInUtc) {
    WorkspaceHost fixture;
    add_notification(fixture.store, 10, 1, welcome_json, "2026-03-06T01:30:00+02:00");
    add_notification(fixture.store, 11, 3, access_lost_json, "2026-03-05T09:07:00.250Z", 1);
    add_notification(fixture.store, 12, 2, welcome_json, "2026-03-05T09:07:00Z", 0,
                     false); // message not stored
    auto entries = ok(load(fixture));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message_id, id(11));
    EXPECT_TRUE(entries[0].is_read);
    EXPECT_EQ(entries[0].notification, domain::Notification(domain::notification::ConversationAccessLost{4}));
    EXPECT_EQ(entries[1].message_id, id(10));
    EXPECT_FALSE(entries[1].is_read);
    EXPECT_EQ(entries[1].created_at, time::parse_rfc3339("2026-03-05T23:30:00Z").value());
    EXPECT_EQ(ok(load_notifications(WorkspaceHost().store.connection())).size(), 0u);
}

TEST(NotificationStore, OneBadRowFailsTheWholeLoad) {
    struct Case {
        char const* message_id;
        char const* json;
        char const* created_at;
        char const* error_start;
    };
    for (auto c :
         {Case{"not-a-uuid", welcome_json, "2026-03-05T09:07:00Z", "invalid notification message id: "},
          Case{nullptr, welcome_json, "yesterday", "invalid notification timestamp: "},
          Case{nullptr, R"({"type":"gossip"})", "2026-03-05T09:07:00Z", ""}}) {
        WorkspaceHost fixture;
        add_notification(fixture.store, 10, 1, welcome_json);
        std::string bad_id = c.message_id ? c.message_id : id_text(11);
        ok(fixture.store.connection().execute(
            "INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (2, ?1, '{}')", bad_id));
        ok(fixture.store.connection().execute(
            "INSERT INTO notification_projection (message_id, notification_json, "
            "created_at, is_read) VALUES (?1, ?2, ?3, 0)",
            bad_id, c.json, c.created_at));
        auto loaded = load(fixture);
        ASSERT_FALSE(loaded) << c.error_start;
        EXPECT_TRUE(loaded.error().message.starts_with(c.error_start)) << loaded.error().message;
        EXPECT_FALSE(loaded.error().message.empty());
    }
}

TEST(NotificationStore, MarksPublishTheTopicOnlyWhenARowChanged) {
    WorkspaceHost fixture;
    add_notification(fixture.store, 10, 1, welcome_json);
    add_notification(fixture.store, 11, 2, welcome_json, "2026-03-05T09:07:00Z", 1);
    auto changes =
        database::subscribe_projection_changes(fixture.events, {database::ProjectionTopic::Notifications});
    auto const published = [&] {
        return fixture.runner
            .run_cancelled_after(database::wait_for_projection_change(changes), std::chrono::milliseconds(50))
            .has_value();
    };
    auto& connection = fixture.store.connection();
    ok(mark_notification_read(connection, fixture.events, id(11))); // already read
    EXPECT_FALSE(published());
    ok(mark_notification_read(connection, fixture.events, id(99))); // unknown
    EXPECT_FALSE(published());
    ok(mark_notification_read(connection, fixture.events, id(10)));
    EXPECT_TRUE(published());
    EXPECT_TRUE(ok(load(fixture))[1].is_read);
    ok(mark_all_notifications_read(connection, fixture.events)); // nothing unread
    EXPECT_FALSE(published());
    add_notification(fixture.store, 12, 3, welcome_json);
    ok(mark_all_notifications_read(connection, fixture.events));
    EXPECT_TRUE(published());
    EXPECT_EQ(fixture.store.rows(Table::notifications).size(), 3u);
    for (auto const& entry : ok(load(fixture)))
        EXPECT_TRUE(entry.is_read);
}

// ---- the coroutine and the page ------------------------------------------------

struct HarnessProps {
    ui::Signal<bool> unread_only;
    friend bool operator==(HarnessProps const&, HarnessProps const&) = default;
};

// What a role shell does for its notifications page: the page, and its
// header with the unread count.
ui::Node NotificationsHarness(HarnessProps const& props) {
    auto const context = new_notifications_context();
    ui::use_context_provider<NotificationsContext>([&] { return context; });
    auto const actions = use_notification_actions(context);
    auto const& entries = context.notifications.get();
    auto const unread = static_cast<std::size_t>(
        std::ranges::count_if(entries, [](auto const& entry) { return !entry.is_read; }));
    return ui::el("div")(notification_header_controls(props.unread_only, unread, actions, {}),
                         ui::component<NotificationsPage>({props.unread_only}));
}

// The page before any load has ended: the context as a shell makes it, and
// a coroutine that never loads.
ui::Node NotificationsBeforeTheFirstLoad() {
    auto const context = new_notifications_context();
    ui::use_context_provider<NotificationsContext>([&] { return context; });
    ui::use_coroutine<NotificationAction>(
        [](ui::Actions<NotificationAction>) -> boost::asio::awaitable<void> { co_return; });
    return ui::component<NotificationsPage>({ui::Signal<bool>(false)});
}

class NotificationsPageTest : public ::testing::Test {
  protected:
    void render() { fixture.host.render<NotificationsHarness>({unread_only}); }
    ui::DomNode const* row(std::string_view title) {
        auto const* node = fixture.host.find_by_text(title);
        while (node && node->tag() != "button")
            node = node->parent();
        return node;
    }
    bool read_look(std::string_view title) {
        auto const* found = row(title);
        return found && found->has_class("bg-white");
    }

    WorkspaceHost fixture;
    ui::Signal<bool> unread_only{false};
};

TEST_F(NotificationsPageTest, TheListSaysLoadingUntilTheFirstLoadEnds) {
    fixture.host.render<NotificationsBeforeTheFirstLoad>();
    EXPECT_NE(fixture.host.find_by_text("Loading notifications…"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("No notifications yet"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Select a notification"), nullptr);
}

TEST_F(NotificationsPageTest, ClickingAnUnreadRowSelectsItAndMarksItRead) {
    add_notification(fixture.store, 10, 1, welcome_json, "2026-03-05T09:07:00Z");
    add_notification(fixture.store, 11, 2, access_lost_json, "2026-03-05T23:30:00Z", 1);
    render();
    ASSERT_TRUE(fixture.wait_for_text("Welcome to Storvane"));
    EXPECT_NE(fixture.host.find_by_text("Select a notification"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Mar 5 23:30"), nullptr);
    EXPECT_FALSE(read_look("Welcome to Storvane"));
    EXPECT_TRUE(read_look("Conversation access removed"));
    EXPECT_EQ(fixture.host.find_all("span.bg-emerald-600").size(), 1u); // the unread dot

    fixture.host.click(*row("Welcome to Storvane"));
    EXPECT_TRUE(row("Welcome to Storvane")->has_class("bg-emerald-50/70")); // selected, still unread
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("span.bg-emerald-600").empty(); }));
    EXPECT_NE(fixture.html().find("Your account, private conversations, and local workspace are ready.\n\n"),
              std::string::npos);
    EXPECT_NE(fixture.host.find_by_text("March 5, 2026 at 09:07"), nullptr);
    // The page shows the row read before its write ends.
    ASSERT_TRUE(fixture.wait([&] { return fixture.store.rows(Table::notifications)[0].back() == '1'; }));
    EXPECT_TRUE(fixture.toasts->messages().empty());

    // A read row only selects.
    fixture.host.click(*row("Conversation access removed"));
    EXPECT_NE(fixture.host.find_by_text("You can no longer access the related conversation."), nullptr);
    EXPECT_TRUE(fixture.stays_false([&] { return !fixture.toasts->messages().empty(); }));
}

TEST_F(NotificationsPageTest, AMarkShowsReadBeforeItsWriteEnds) {
    add_notification(fixture.store, 10, 1, welcome_json);
    add_notification(fixture.store, 11, 2, access_lost_json, "2026-03-05T23:30:00Z");
    render();
    ASSERT_TRUE(fixture.wait_for_text("Welcome to Storvane"));
    ASSERT_EQ(fixture.host.find_all("span.bg-emerald-600").size(), 2u);
    {
        // The write cannot start while the workers are held: what the page
        // shows meanwhile comes from the click alone.
        auto const hold = fixture.hold_database();
        fixture.host.click(*row("Welcome to Storvane"));
        ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_by_text("Unread (1)") != nullptr; }));
        EXPECT_EQ(fixture.host.find_all("span.bg-emerald-600").size(), 1u);
        EXPECT_FALSE(read_look("Conversation access removed"));
        EXPECT_EQ(fixture.store.rows(Table::notifications)[0].back(), '0');
    }
    ASSERT_TRUE(fixture.wait([&] { return fixture.store.rows(Table::notifications)[0].back() == '1'; }));
    EXPECT_TRUE(fixture.toasts->messages().empty());

    {
        auto const hold = fixture.hold_database();
        // "Mark all as read" shows its look from a task of its own, which a
        // loaded machine may start after the click's render.
        fixture.click("Mark all as read");
        ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_by_text("Unread (0)") != nullptr; }));
        EXPECT_TRUE(fixture.host.find_all("span.bg-emerald-600").empty());
    }
    ASSERT_TRUE(fixture.wait([&] { return fixture.store.rows(Table::notifications)[1].back() == '1'; }));
}

TEST_F(NotificationsPageTest, AMarkThatCannotBeWrittenShowsUnreadAgain) {
    add_notification(fixture.store, 10, 1, welcome_json);
    ok(fixture.store.connection().execute(
        "CREATE TRIGGER refuse_marks BEFORE UPDATE ON notification_projection "
        "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    render();
    ASSERT_TRUE(fixture.wait_for_text("Welcome to Storvane"));
    fixture.host.click(*row("Welcome to Storvane"));
    ASSERT_TRUE(fixture.wait_for_toast("Unable to mark the notification as read: "));
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_all("span.bg-emerald-600").size() == 1u; }));
    EXPECT_NE(fixture.host.find_by_text("Unread (1)"), nullptr);
    EXPECT_EQ(fixture.store.rows(Table::notifications)[0].back(), '0');
}

TEST_F(NotificationsPageTest, TheUnreadFilterKeepsTheSelectedNotificationInTheDetail) {
    add_notification(fixture.store, 10, 1, access_lost_json);
    add_notification(fixture.store, 11, 2, welcome_json, "2026-03-05T09:07:00Z", 1);
    unread_only.set(true);
    render();
    ASSERT_TRUE(fixture.wait_for_text("Conversation access removed"));
    EXPECT_EQ(fixture.host.find_by_text("Welcome to Storvane"), nullptr);
    fixture.host.click(*row("Conversation access removed"));
    ASSERT_TRUE(fixture.wait_for_text("No unread notifications"));
    EXPECT_NE(fixture.host.find_by_text("You can no longer access the related conversation."), nullptr);
    unread_only.set(false);
    fixture.host.settle();
    EXPECT_NE(row("Conversation access removed"), nullptr);
    EXPECT_NE(row("Welcome to Storvane"), nullptr);
}

TEST_F(NotificationsPageTest, AFailedLoadKeepsTheListAndToasts) {
    add_notification(fixture.store, 10, 1, welcome_json);
    render();
    ASSERT_TRUE(fixture.wait_for_text("Welcome to Storvane"));
    add_notification(fixture.store, 11, 2, R"({"type":"gossip"})");
    fixture.publish({database::ProjectionTopic::Notifications});
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_TRUE(fixture.toasts->messages()[0].starts_with("Unable to load notifications: "));
    EXPECT_NE(fixture.host.find_by_text("Welcome to Storvane"), nullptr);
    // Another topic does not reload.
    ok(fixture.store.connection().execute("DELETE FROM notification_projection WHERE message_id = ?1",
                                          id_text(11)));
    fixture.publish({database::ProjectionTopic::Bills});
    EXPECT_TRUE(fixture.stays_false([&] { return fixture.toasts->messages().size() > 1; }));
}

TEST_F(NotificationsPageTest, AnEmptyListShowsItsEmptyState) {
    render();
    ASSERT_TRUE(fixture.wait_for_text("No notifications yet"));
    EXPECT_NE(fixture.host.find_by_text("Important task, order, and account changes will appear here."),
              nullptr);
    EXPECT_TRUE(fixture.toasts->messages().empty());
}

} // namespace

TEST_F(NotificationsPageTest, ALongListDrawsTheRowsNearTheViewAndItsLastRowOpens) {
    // One a minute, listed newest first: 08:59 down to 04:00.
    for (int k = 0; k < 300; ++k) {
        char at[32];
        std::snprintf(at, sizeof at, "2026-03-05T%02d:%02d:00Z", 4 + k / 60, k % 60);
        add_notification(fixture.store, 10 + k, k + 1, welcome_json, at, 1);
    }
    render();
    ASSERT_TRUE(fixture.wait_for_text("Mar 5 08:59"));
    auto const* list = fixture.host.find("aside [data-windowed]");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->attribute("data-windowed"), "300");
    EXPECT_LE(fixture.host.find_all("aside button").size(), 20u);
    EXPECT_EQ(fixture.host.find_by_text("Mar 5 04:00"), nullptr);

    fixture.host.scroll(*list, 300 * 121 - 600);
    ASSERT_NE(fixture.host.find_by_text("Mar 5 04:00"), nullptr);
    EXPECT_LE(fixture.host.find_all("aside button").size(), 20u);
    fixture.host.click(*row("Mar 5 04:00"));
    EXPECT_NE(fixture.host.find_by_text("March 5, 2026 at 04:00"), nullptr);
}
