#include "admin_workspace/AdminContexts.h"
#include "ui/Hooks.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

namespace {

// The coroutine of a list fetched from the service: a load at once, then
// one per Refresh, in the order they came. A failed load keeps the list.
template <class Item, class Action>
boost::asio::awaitable<void>
run_list_refreshes(ui::Signal<std::vector<Item>> list, ui::Signal<bool> loading, AdminApi api,
                   std::shared_ptr<toast::ToastSink> toasts, ui::Actions<Action> actions,
                   boost::asio::awaitable<AdminListResult<Item>> (*fetch)(AdminApi)) {
    for (;;) {
        loading.set(true);
        auto fetching = fetch(api);
        auto fetched = co_await std::move(fetching);
        if (fetched)
            list.set(std::move(*fetched));
        else
            toasts->push(std::move(fetched.error()));
        loading.set(false);
        if (!co_await actions.next()) co_return;
    }
}

} // namespace

AdminCertificationsContext init_admin_certifications_context() {
    AdminCertificationsContext const context{
        ui::use_signal(std::vector<domain::ProviderCertificationListItem>()), ui::use_signal(true)};
    ui::use_context_provider<AdminCertificationsContext>([&] { return context; });
    return context;
}

boost::asio::awaitable<void> run_certification_actions(AdminCertificationsContext context, AdminApi api,
                                                       std::shared_ptr<toast::ToastSink> toasts,
                                                       ui::Actions<AdminCertificationAction> actions) {
    return run_list_refreshes(context.applications, context.loading, std::move(api), std::move(toasts),
                              std::move(actions), &list_provider_certifications);
}

ui::Coroutine<AdminCertificationAction> start_certification_actions(AdminCertificationsContext context) {
    auto const& api = ui::use_context<AdminApi>();
    auto toasts = workspace::use_toasts();
    return ui::use_coroutine<AdminCertificationAction>(
        [context, api, toasts](ui::Actions<AdminCertificationAction> actions) {
            return run_certification_actions(context, api, toasts, std::move(actions));
        });
}

AdminContactsContext init_admin_contacts_context() {
    AdminContactsContext const context{ui::use_signal(std::vector<domain::ContactInquiry>()),
                                       ui::use_signal(true)};
    ui::use_context_provider<AdminContactsContext>([&] { return context; });
    return context;
}

boost::asio::awaitable<void> run_contact_actions(AdminContactsContext context, AdminApi api,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 ui::Actions<AdminContactAction> actions) {
    return run_list_refreshes(context.inquiries, context.loading, std::move(api), std::move(toasts),
                              std::move(actions), &list_contact_inquiries);
}

ui::Coroutine<AdminContactAction> start_contact_actions(AdminContactsContext context) {
    auto const& api = ui::use_context<AdminApi>();
    auto toasts = workspace::use_toasts();
    return ui::use_coroutine<AdminContactAction>(
        [context, api, toasts](ui::Actions<AdminContactAction> actions) {
            return run_contact_actions(context, api, toasts, std::move(actions));
        });
}

} // namespace storvane::admin_workspace
