#include "admin_workspace/AdminContexts.h"
#include "database/StoreQueries.h"
#include "ui/Hooks.h"
#include "uuid/TimeOrdered.h"
#include "workspace/ConversationCommands.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

boost::asio::awaitable<bool> post_admin_command(database::Database database, messaging::MessageClient client,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                domain::OutgoingMessage message) {
    auto posting = workspace::post_to_account_conversation(
        std::move(database), std::move(client), std::move(toasts),
        "The administrator account conversation has not synchronized. Try again shortly.",
        std::move(message));
    co_return co_await std::move(posting);
}

AdminCategoriesContext init_admin_categories_context() {
    AdminCategoriesContext const context{ui::use_signal(std::vector<domain::ProductCategory>()),
                                         ui::use_signal(true), ui::use_signal(false)};
    ui::use_context_provider<AdminCategoriesContext>([&] { return context; });
    return context;
}

boost::asio::awaitable<void> load_admin_categories(AdminCategoriesContext context,
                                                   database::Database database,
                                                   std::shared_ptr<toast::ToastSink> toasts,
                                                   database::ProjectionChangeReceiver changes) {
    auto pass = [context, database, toasts]() -> boost::asio::awaitable<void> {
        auto loaded = co_await database.run(&database::load_product_categories);
        if (loaded)
            context.categories.set(std::move(*loaded));
        else
            toasts->push("Unable to load product categories: " + loaded.error().message);
        context.loading.set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

void start_admin_category_loader(AdminCategoriesContext context) {
    auto database = workspace::use_database();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader({database::ProjectionTopic::ProductCategories},
                               [context, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return load_admin_categories(context, database, toasts,
                                                                std::move(changes));
                               });
}

boost::asio::awaitable<void> run_category_actions(ui::Signal<bool> saving, database::Database database,
                                                  messaging::MessageClient client,
                                                  std::shared_ptr<toast::ToastSink> toasts,
                                                  ui::Actions<AdminCategoryAction> actions) {
    for (;;) {
        auto next = co_await actions.next();
        if (!next) co_return;
        auto& save = *next;
        saving.set(true);
        domain::ClientMessageContent command =
            save.category_id
                ? domain::ClientMessageContent(domain::client_message_content::UpdateProductCategory{
                      *save.category_id, save.definition, save.active})
                : domain::ClientMessageContent(
                      domain::client_message_content::CreateProductCategory{save.definition});
        auto posting =
            post_admin_command(database, client, toasts, {uuid::new_time_ordered(), std::move(command)});
        bool const accepted = co_await std::move(posting);
        saving.set(false);
        save.reply.send(accepted);
    }
}

ui::Coroutine<AdminCategoryAction> start_category_actions(ui::Signal<bool> saving) {
    return workspace::use_command_coroutine<AdminCategoryAction>(
        [saving](auto database, auto client, auto toasts, auto actions) {
            return run_category_actions(saving, database, client, toasts, std::move(actions));
        });
}

} // namespace storvane::admin_workspace
