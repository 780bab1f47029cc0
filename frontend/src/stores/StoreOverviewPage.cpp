#include <algorithm>

#include "stores/StoreGroupCard.h"
#include "stores/StoreLabels.h"
#include "stores/StoreLoaders.h"
#include "stores/StorePages.h"
#include "ui/Hooks.h"
#include "workspace/DisplayLabels.h"
#include "workspace/PageLoader.h"
#include "workspace/SharedRows.h"
#include "workspace/TextInput.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::stores {

using workspace::ConversationCommands;
using workspace::next_store_category;
using workspace::render_product_category_row;
using workspace::send_store_command;
using workspace::store_platform_label;
using workspace::trim_white_space;
using workspace::use_database;
using workspace::use_message_client;
using workspace::use_page_loader;
using workspace::use_toasts;

namespace {

namespace command = domain::client_message_content;

bool team_configurable(database::StoreSetupStatus status) {
    return status == database::StoreSetupStatus::configuring_team ||
           status == database::StoreSetupStatus::active;
}

bool viewer_is_operations_manager(StoreRecord const& store, std::optional<uuid::Uuid> const& viewer,
                                  std::vector<database::ConversationMember> const& members) {
    if (!team_configurable(store.status) || !viewer) return false;
    return std::ranges::any_of(members, [&](auto const& member) {
        return member.user_id == *viewer &&
               member.metadata.role == domain::ConversationMemberRole::supervisor;
    });
}

ui::Node header(StoreRecord const& store) {
    auto const& direction = store.definition.direction;
    bool const has_focus = direction && !trim_white_space(*direction).empty();
    return ui::el("div").cls(
        "flex flex-wrap items-start justify-between gap-6 border-b border-stone-200 pb-8")(
        ui::el("div").cls("min-w-0")(
            ui::el("p").cls("text-xs font-medium tracking-[.14em] text-emerald-800")("Store overview"),
            ui::el("h2").cls("mt-2 text-2xl font-semibold")(store.definition.name),
            ui::el("p").cls("mt-3 max-w-2xl text-sm leading-6 text-stone-500")(
                has_focus ? *direction : std::string("No business focus provided"))),
        ui::el("span").cls("rounded-full bg-emerald-50 px-3 py-1.5 text-xs font-medium text-emerald-800")(
            std::string(store_status_label(store.status))));
}

ui::Node details(StoreRecord const& store) {
    auto const& url = store.definition.url;
    return ui::el("dl").cls("grid gap-x-10 gap-y-6 border-b border-stone-200 py-8 sm:grid-cols-2")(
        ui::el("div")(ui::el("dt").cls("text-xs text-stone-400")("Sales platform"),
                      ui::el("dd").cls("mt-1.5 text-sm font-medium")(
                          std::string(store_platform_label(store.definition.platform)))),
        ui::el("div")(ui::el("dt").cls("text-xs text-stone-400")("Store URL"),
                      ui::el("dd").cls("mt-1.5 text-sm [overflow-wrap:anywhere]")(
                          trim_white_space(url).empty() ? std::string("Not provided") : url)));
}

ui::Node category_section(StoreRecord const& store, std::vector<domain::ProductCategory> const& categories) {
    auto const found = next_store_category(categories, store.category_ids);
    ui::Node body;
    if (found.empty()) {
        body = ui::el("p").cls("mt-3 text-sm text-stone-400")("Product categories have not been confirmed.");
    } else {
        std::vector<ui::Node> cards;
        for (auto const& category : found)
            cards.push_back(render_product_category_row(category));
        body = ui::el("div").cls("mt-4 grid gap-3 sm:grid-cols-2")(std::move(cards));
    }
    return ui::el("section").cls("border-b border-stone-200 py-8")(
        ui::el("h3").cls("text-base font-semibold")("Product categories"), std::move(body));
}

} // namespace

ui::Node StoreOverviewPage(StoreOverviewPageProps const& props) {
    StoreOverviewData data{ui::use_signal(std::vector<database::ConversationMember>()),
                           ui::use_signal(std::vector<domain::StoreGroup>()),
                           ui::use_signal(std::vector<domain::ProductCategory>()),
                           ui::use_signal(std::optional<uuid::Uuid>())};
    auto invite_user_id_text = ui::use_signal(std::string());
    auto new_group_name = ui::use_signal(std::string());
    GroupEditing editing{ui::use_signal(std::optional<std::int64_t>()), ui::use_signal(std::string()),
                         ui::use_signal(std::optional<std::int64_t>()),
                         ui::use_signal(std::vector<domain::StoreGroupMemberShare>()), data.members};
    auto database = use_database();
    auto toasts = use_toasts();
    auto const& store = props.store;
    // The loader keeps the ids it starts with: the page is keyed by the store
    // and its conversation.
    use_page_loader({database::ProjectionTopic::ConversationMembers, database::ProjectionTopic::StoreGroups,
                     database::ProjectionTopic::ProductCategories},
                    [data, database, toasts, conversation_id = store.conversation_id,
                     store_id = store.store_id](database::ProjectionChangeReceiver changes) {
                        return load_store_overview(data, database, toasts, conversation_id, store_id,
                                                   std::move(changes));
                    });
    ConversationCommands const commands{ui::use_tasks(), use_message_client(), toasts, store.conversation_id};

    auto const& members = data.members.get();
    ui::Node team;
    if (viewer_is_operations_manager(store, data.current_user_id.get(), members)) {
        auto const& invite_text = invite_user_id_text.get();
        bool const invite_ready = uuid::Uuid::parse(trim_white_space(invite_text)).has_value();
        auto const& group_name = new_group_name.get();
        std::vector<ui::Node> cards;
        for (auto const& group : data.groups.get())
            cards.push_back(store_group_card(group, editing, commands));
        team = ui::el("section").cls("py-8")(
            ui::el("div").cls("flex flex-wrap items-end justify-between gap-4")(
                ui::el("div")(ui::el("h3").cls("text-base font-semibold")("Team and groups"),
                              ui::el("p").cls("mt-2 text-sm text-stone-500")(
                                  "Members must join the main group first. Group allocations are only used "
                                  "for internal team settlement."))),
            ui::el("div").cls("mt-6 grid gap-5 lg:grid-cols-2")(
                ui::el("div")(
                    ui::el("p").cls("text-sm font-medium")("Invite member"),
                    ui::el("p").cls("mt-1 text-xs text-stone-500")(
                        "Enter the UUID of an existing contact. They join the main group after accepting."),
                    ui::el("div").cls("mt-3 flex gap-2")(
                        ui::el("input")
                            .cls("min-w-0 flex-1 rounded-xl border border-stone-300 bg-white px-4 py-2.5 "
                                 "text-sm")
                            .attr("placeholder", "Member UUID")
                            .value(invite_text)
                            .on_input([invite_user_id_text](ui::Event const& event) {
                                invite_user_id_text.set(event.value);
                            }),
                        ui::el("button")
                            .cls("rounded-xl border border-emerald-700 px-4 py-2.5 text-sm text-emerald-800 "
                                 "disabled:opacity-40")
                            .flag("disabled", !invite_ready)
                            .on_click([invite_user_id_text, commands] {
                                auto invitee =
                                    uuid::Uuid::parse(trim_white_space(invite_user_id_text.peek()));
                                if (!invitee) return;
                                send_store_command(commands, command::InviteProviderToStoreTeam{*invitee});
                                invite_user_id_text.set(std::string());
                            })("Send invitation"))),
                ui::el("div")(
                    ui::el("p").cls("text-sm font-medium")("Add custom group"),
                    ui::el("p").cls("mt-1 text-xs text-stone-500")(
                        "Default groups cannot be deleted. Custom groups can match your product "
                        "collaboration model."),
                    ui::el("div").cls("mt-3 flex gap-2")(
                        ui::el("input")
                            .cls("min-w-0 flex-1 rounded-xl border border-stone-300 bg-white px-4 py-2.5 "
                                 "text-sm")
                            .attr("placeholder", "Group name")
                            .attr("maxlength", "80")
                            .value(group_name)
                            .on_input([new_group_name](ui::Event const& event) {
                                new_group_name.set(event.value);
                            }),
                        ui::el("button")
                            .cls("rounded-xl bg-[#173f30] px-4 py-2.5 text-sm text-white disabled:opacity-40")
                            .flag("disabled", trim_white_space(group_name).empty())
                            .on_click([new_group_name, commands] {
                                send_store_command(commands, command::CreateStoreGroup{std::string(
                                                                 trim_white_space(new_group_name.peek()))});
                                new_group_name.set(std::string());
                            })("Add")))),
            ui::el("div").cls("mt-8 space-y-3")(std::move(cards)));
    } else if (team_configurable(store.status)) {
        team =
            ui::el("section").cls("py-8")(ui::el("h3").cls("text-base font-semibold")("Store team"),
                                          ui::el("p").cls("mt-2 text-sm text-stone-500")(
                                              "The store operations manager maintains team configuration."),
                                          ui::el("p").cls("mt-4 text-sm text-stone-600")(
                                              std::to_string(members.size()) + " current members"));
    }
    return ui::el("section").cls("h-full overflow-y-auto px-8 py-10 lg:px-12")(ui::el("div").cls(
        "mx-auto max-w-5xl")(header(store), details(store),
                             category_section(store, data.product_categories.get()), std::move(team)));
}

} // namespace storvane::stores
