/*
 * Keeps the supplier's shared lists in step with the local database. The shell makes the context
 * of signals once, then hands it to the loader hook, which starts the coroutine with a receiver
 * for four kinds of change. Each pass runs three queries one after another and either replaces all
 * three lists or reports one error. The signals are the only link between this task and the pages
 * that show the data.
 */
#include "database/StoreQueries.h"
#include "supplier_workspace/SupplierDomain.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::supplier_workspace {

SupplierDomainContext new_supplier_domain_context() {
    // The values follow the field order of SupplierDomainContext: the last two are `loading`, true
    // until a first pass has ended, and `saving`, false while nothing is sent.
    return {ui::use_signal(std::vector<SupplierProductProjection>()),
            ui::use_signal(std::vector<domain::ProductCategory>()),
            ui::use_signal(std::vector<SubOrderProjection>()), ui::use_signal(true), ui::use_signal(false)};
}

boost::asio::awaitable<void> run_supplier_data_loader(SupplierDomainContext context,
                                                      database::Database database,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      database::ProjectionChangeReceiver changes) {
    auto pass = [context, database, toasts]() -> boost::asio::awaitable<void> {
        auto products = co_await database.run(&database::load_supplier_products);
        auto categories = co_await database.run(&database::load_product_categories);
        auto sub_orders = co_await database.run(&database::load_sub_orders_with_unread_counts);
        // Picks the first failure in reading order, so one bad pass gives one toast even when
        // several queries fail.
        database::StoreError const* failure = !products     ? &products.error()
                                              : !categories ? &categories.error()
                                              : !sub_orders ? &sub_orders.error()
                                                            : nullptr;
        if (failure) {
            toasts->push("Unable to load supplier data: " + failure->message);
        } else {
            // Reached only when all three results hold a value, so dereferencing them is valid
            // here.
            context.products.set(std::move(*products));
            context.categories.set(std::move(*categories));
            context.sub_orders.set(std::move(*sub_orders));
        }
        // Cleared after a failure too, otherwise the pages would wait for ever on a first pass
        // that failed.
        context.loading.set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

void use_supplier_data_loader(SupplierDomainContext context) {
    auto database = workspace::use_database();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader(
        {database::ProjectionTopic::Conversations, database::ProjectionTopic::SupplierProducts,
         database::ProjectionTopic::ProductCategories, database::ProjectionTopic::SubOrders},
        [context, database, toasts](database::ProjectionChangeReceiver changes) {
            return run_supplier_data_loader(context, database, toasts, std::move(changes));
        });
}

} // namespace storvane::supplier_workspace
