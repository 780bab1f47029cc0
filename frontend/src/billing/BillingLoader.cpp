/*
 * Keeps the billing signals filled from the database. The hook gathers the database and toasts and
 * starts the loader, which hands its pass to the change follower together with the receiver. Each
 * pass writes to the signals that the page reads.
 */
#include "billing/Billing.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::billing {

BillingContext new_billing_context() {
    return {ui::use_signal(std::optional<BillingBalances>()),
            ui::use_signal(std::vector<domain::BillProjection>()), ui::use_signal(true)};
}

boost::asio::awaitable<void> run_billing_loader(BillingContext context, database::Database database,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                database::ProjectionChangeReceiver changes) {
    auto pass = [context, database, toasts]() -> boost::asio::awaitable<void> {
        auto summary = co_await database::load_billing_summary(database);
        // The signals are set only when both halves have loaded, so the page never pairs new
        // balances with old bills. The else-if limits a failed pass to one toast.
        if (!summary.balances)
            toasts->push("Unable to load billing records: " + summary.balances.error().message);
        else if (!summary.bills)
            toasts->push("Unable to load billing records: " + summary.bills.error().message);
        else {
            context.balances.set(std::move(*summary.balances));
            context.bills.set(std::move(*summary.bills));
        }
        // Cleared after a failed pass too; otherwise the page would stay on its loading text after
        // an error.
        context.loading.set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

void use_billing_loader(BillingContext context) {
    auto database = workspace::use_database();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader({database::ProjectionTopic::CurrentUser, database::ProjectionTopic::Bills},
                               [context, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return run_billing_loader(context, database, toasts, std::move(changes));
                               });
}

} // namespace storvane::billing
