#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "admin_workspace/AdminApi.h"
#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "domain/ClientMessageContent.h"
#include "domain/Product.h"
#include "domain/Replies.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Oneshot.h"
#include "ui/Signal.h"

// The administrator's three lists, each with the task that fills it.
namespace storvane::admin_workspace {

// ---- provider certification applications (fetched from the service) ----

struct AdminCertificationsContext {
    ui::Signal<std::vector<domain::ProviderCertificationListItem>> applications; // in the service's order
    ui::Signal<bool> loading;                                                    // while a load runs
    friend bool operator==(AdminCertificationsContext const&, AdminCertificationsContext const&) = default;
};

// Asks the certification coroutine for one more load.
enum class AdminCertificationAction : std::uint8_t { Refresh };

// A hook: the two signals (no applications, loading), provided as a context.
AdminCertificationsContext init_admin_certifications_context();

// Loads the list at once, then once per Refresh, in order. A failure is
// toasted and keeps the previous list. Ends with the queue.
boost::asio::awaitable<void> run_certification_actions(AdminCertificationsContext context, AdminApi api,
                                                       std::shared_ptr<toast::ToastSink> toasts,
                                                       ui::Actions<AdminCertificationAction> actions);

// The hook of the shell: starts the coroutine and provides its handle as the
// context ui::Coroutine<AdminCertificationAction>. Needs AdminApi above.
ui::Coroutine<AdminCertificationAction> start_certification_actions(AdminCertificationsContext context);

// ---- website contact inquiries (fetched from the service) ----

struct AdminContactsContext {
    ui::Signal<std::vector<domain::ContactInquiry>> inquiries; // in the service's order
    ui::Signal<bool> loading;
    friend bool operator==(AdminContactsContext const&, AdminContactsContext const&) = default;
};

enum class AdminContactAction : std::uint8_t { Refresh };

AdminContactsContext init_admin_contacts_context();

// Like run_certification_actions, for the contact inquiries.
boost::asio::awaitable<void> run_contact_actions(AdminContactsContext context, AdminApi api,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 ui::Actions<AdminContactAction> actions);

ui::Coroutine<AdminContactAction> start_contact_actions(AdminContactsContext context);

// ---- product categories (the local category cache) ----

struct AdminCategoriesContext {
    ui::Signal<std::vector<domain::ProductCategory>> categories; // ascending id
    ui::Signal<bool> loading;                                    // until the first read has ended
    ui::Signal<bool> saving;                                     // while a save is handled
    friend bool operator==(AdminCategoriesContext const&, AdminCategoriesContext const&) = default;
};

// A category to create (no id) or to update, and where to answer: true
// when the service accepted the command.
struct AdminCategoryAction {
    std::optional<std::int64_t> category_id;
    domain::ProductCategoryDefinition definition;
    bool active = true; // sent with an update only
    ui::OneshotSender<bool> reply;
};

AdminCategoriesContext init_admin_categories_context();

// Reads the cache into `categories` (a failure toasted "Unable to load
// product categories: " keeps the list), clears `loading`, and reads again
// after every change of the cache.
boost::asio::awaitable<void> load_admin_categories(AdminCategoriesContext context,
                                                   database::Database database,
                                                   std::shared_ptr<toast::ToastSink> toasts,
                                                   database::ProjectionChangeReceiver changes);

// The hook of the shell: starts load_admin_categories, subscribed to the
// category cache.
void start_admin_category_loader(AdminCategoriesContext context);

// Posts each save, one at a time, into the administrator's own account
// conversation under a new id, with `saving` set meanwhile; a failure is
// toasted as it stands.
boost::asio::awaitable<void> run_category_actions(ui::Signal<bool> saving, database::Database database,
                                                  messaging::MessageClient client,
                                                  std::shared_ptr<toast::ToastSink> toasts,
                                                  ui::Actions<AdminCategoryAction> actions);

// The hook of the shell: starts the coroutine and provides its handle as the
// context ui::Coroutine<AdminCategoryAction>. Needs the shell's message client.
ui::Coroutine<AdminCategoryAction> start_category_actions(ui::Signal<bool> saving);

// Posts a claim or a category command into the administrator's account
// conversation: workspace::post_to_account_conversation, with the
// administrator's words for a conversation not synchronized yet.
boost::asio::awaitable<bool> post_admin_command(database::Database database, messaging::MessageClient client,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                domain::OutgoingMessage message);

} // namespace storvane::admin_workspace
