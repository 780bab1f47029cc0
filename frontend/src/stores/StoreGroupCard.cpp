#include "stores/StoreGroupCard.h"

#include <algorithm>

#include "ui/Hooks.h"
#include "workspace/AmountText.h"
#include "workspace/TextInput.h"

namespace storvane::stores {

using workspace::ConversationCommands;
using workspace::hundredths_text;
using workspace::percent_input_to_bps;
using workspace::send_store_command;
using workspace::trim_white_space;

namespace command = domain::client_message_content;

void set_member_share(std::vector<domain::StoreGroupMemberShare>& allocation, uuid::Uuid const& user_id,
                      std::uint16_t share_bps) {
    auto entry = std::ranges::find(allocation, user_id, &domain::StoreGroupMemberShare::user_id);
    if (entry != allocation.end()) entry->share_bps = share_bps;
}

void tick_member(std::vector<domain::StoreGroupMemberShare>& allocation, uuid::Uuid const& user_id,
                 bool ticked) {
    if (!ticked) {
        std::erase_if(allocation, [&](auto const& share) { return share.user_id == user_id; });
        return;
    }
    if (std::ranges::find(allocation, user_id, &domain::StoreGroupMemberShare::user_id) == allocation.end())
        allocation.push_back({user_id, 0});
}

std::uint64_t allocation_total(std::vector<domain::StoreGroupMemberShare> const& allocation) {
    std::uint64_t total = 0;
    for (auto const& share : allocation)
        total += share.share_bps;
    return total;
}

namespace {

std::string_view kind_label(domain::StoreGroupKind kind) {
    switch (kind) {
    case domain::StoreGroupKind::main:
        return "Main group";
    case domain::StoreGroupKind::orders:
        return "Order group";
    case domain::StoreGroupKind::custom:
        return "Custom group";
    }
    return "";
}

ui::Node title_area(domain::StoreGroup const& group, GroupEditing const& editing,
                    ConversationCommands const& commands, bool renaming) {
    if (!renaming)
        return ui::el("div").cls("min-w-0 flex-1")(
            ui::el("p").cls("truncate text-sm font-semibold")(group.definition.name),
            ui::el("p").cls("mt-1 text-xs text-stone-400")(std::string(kind_label(group.definition.kind)) +
                                                           " · " + std::to_string(group.members.size()) +
                                                           " members"));
    auto const& text = editing.rename_text.get();
    bool const blank = trim_white_space(text).empty();
    return ui::el("div").cls("min-w-0 flex-1")(ui::el("div").cls("flex max-w-md gap-2")(
        ui::el("input")
            .cls("min-w-0 flex-1 rounded-lg border border-stone-300 px-3 py-2 text-sm")
            .attr("maxlength", "80")
            .value(text)
            .on_input([rename_text = editing.rename_text](ui::Event const& event) {
                rename_text.set(event.value);
            }),
        ui::el("button")
            .cls("rounded-lg bg-[#173f30] px-3 py-2 text-xs text-white disabled:opacity-40")
            .flag("disabled", blank)
            .on_single_click([editing, commands, group_id = group.id] {
                send_store_command(commands,
                                   command::RenameStoreGroup{
                                       group_id, std::string(trim_white_space(editing.rename_text.peek()))});
                editing.renaming_group_id.set(std::nullopt);
            })("Save"),
        ui::el("button")
            .cls("px-2 py-2 text-xs text-stone-500")
            .on_click([renaming_group_id = editing.renaming_group_id] {
                renaming_group_id.set(std::nullopt);
            })("Cancel")));
}

ui::Node actions(domain::StoreGroup const& group, GroupEditing const& editing,
                 ConversationCommands const& commands) {
    bool const custom = group.definition.kind == domain::StoreGroupKind::custom;
    return ui::el("div").cls("flex items-center gap-3")(
        ui::el("button")
            .cls("text-xs text-emerald-800")
            .on_click([editing, group_id = group.id, members = group.members] {
                editing.configuring_group_id.set(group_id);
                editing.pending_allocation.set(members);
            })(group.definition.kind == domain::StoreGroupKind::main ? "Configure allocations"
                                                                     : "Configure members and allocations"),
        custom ? ui::Node(ui::el("button")
                              .cls("text-xs text-stone-500")
                              .on_click([editing, group_id = group.id, name = group.definition.name] {
                                  editing.renaming_group_id.set(group_id);
                                  editing.rename_text.set(name);
                              })("Rename"))
               : ui::nothing(),
        custom ? ui::Node(ui::el("button")
                              .cls("text-xs text-red-600")
                              .on_single_click([commands, group_id = group.id] {
                                  send_store_command(commands, command::DeleteStoreGroup{group_id});
                              })("Delete"))
               : ui::nothing());
}

struct ShareFieldProps {
    uuid::Uuid user_id;
    std::uint16_t share_bps = 0;
    ui::Signal<std::vector<domain::StoreGroupMemberShare>> pending_allocation;
    friend bool operator==(ShareFieldProps const&, ShareFieldProps const&) = default;
};

// A member's share in percent. While the user types, the field keeps the
// text as typed: written back with two decimals on every key, "3" would
// become "3.00" before the next key and "33.33" could not be typed. The
// share itself (and so the total and Save) follows every key; the field
// shows the share with two decimals when drawn and once the user leaves it.
ui::Node ShareField(ShareFieldProps const& props) {
    auto const typed = ui::use_signal(std::optional<std::string>());
    auto const& text = typed.get();
    return ui::el("input")
        .cls("w-24 rounded-lg border border-stone-300 px-3 py-2 text-right text-sm")
        .attr("type", "number")
        .attr("min", "0")
        .attr("max", "100")
        .attr("step", "0.01")
        .value(text ? *text : hundredths_text(props.share_bps))
        .on_input(
            [typed, allocation = props.pending_allocation, user_id = props.user_id](ui::Event const& event) {
                typed.set(event.value);
                auto const bps = percent_input_to_bps(event.value);
                allocation.update([&](auto& shares) { set_member_share(shares, user_id, bps); });
            })
        .on_blur([typed] { typed.set(std::nullopt); });
}

ui::Node member_row(database::ConversationMember const& member, GroupEditing const& editing, bool fixed,
                    std::optional<std::uint16_t> share) {
    auto name = member.profile ? member.profile->display_name : std::string("Member profile synchronizing");
    return ui::el("div")
        .cls("flex items-center gap-3 py-2")
        .key(member.user_id.to_string())(
            ui::el("input")
                .attr("type", "checkbox")
                .checked(share.has_value())
                .flag("disabled", fixed)
                .on_change([allocation = editing.pending_allocation,
                            user_id = member.user_id](ui::Event const& event) {
                    allocation.update([&](auto& shares) { tick_member(shares, user_id, event.checked); });
                }),
            ui::el("span").cls("min-w-0 flex-1 truncate text-sm")(name),
            share ? ui::Node(ui::fragment(
                        ui::component<ShareField>({member.user_id, *share, editing.pending_allocation}),
                        ui::el("span").cls("text-xs text-stone-400")("%")))
                  : ui::nothing());
}

ui::Node editor(domain::StoreGroup const& group, GroupEditing const& editing,
                ConversationCommands const& commands) {
    auto const& allocation = editing.pending_allocation.get();
    bool const fixed = group.definition.kind == domain::StoreGroupKind::main;
    std::vector<ui::Node> rows;
    for (auto const& member : editing.members.get()) {
        auto entry = std::ranges::find(allocation, member.user_id, &domain::StoreGroupMemberShare::user_id);
        rows.push_back(member_row(
            member, editing, fixed,
            entry == allocation.end() ? std::nullopt : std::optional<std::uint16_t>(entry->share_bps)));
    }
    auto const total = allocation_total(allocation);
    bool const complete = total == 10000;
    auto total_line =
        complete ? ui::el("p").cls("text-xs text-emerald-700") : ui::el("p").cls("text-xs text-red-600");
    auto total_text =
        "Current total: " + hundredths_text(static_cast<std::int64_t>(total)) + "% (must equal 100%)";
    return ui::el("div").cls("mt-5 border-t border-stone-100 pt-4")(
        std::move(rows),
        ui::el("div").cls("mt-4 flex flex-wrap items-center justify-between gap-3")(
            std::move(total_line)(std::move(total_text)),
            ui::el("div").cls("flex items-center gap-2")(
                ui::el("button")
                    .cls("px-3 py-2 text-xs text-stone-500")
                    .on_click([configuring = editing.configuring_group_id] {
                        configuring.set(std::nullopt);
                    })("Cancel"),
                ui::el("button")
                    .cls("rounded-lg bg-[#173f30] px-3 py-2 text-xs text-white disabled:opacity-40")
                    .flag("disabled", allocation.empty() || !complete)
                    .on_single_click([editing, commands, group_id = group.id] {
                        send_store_command(commands, command::SetStoreGroupMembers{
                                                         group_id, editing.pending_allocation.peek()});
                        editing.configuring_group_id.set(std::nullopt);
                    })("Save"))));
}

} // namespace

ui::Node store_group_card(domain::StoreGroup const& group, GroupEditing const& editing,
                          ConversationCommands const& commands) {
    bool const renaming = editing.renaming_group_id.get() == group.id;
    bool const configuring = editing.configuring_group_id.get() == group.id;
    return ui::el("div")
        .cls("rounded-xl border border-stone-200 bg-white p-5")
        .key(group.id)(ui::el("div").cls("flex flex-wrap items-start justify-between gap-3")(
                           title_area(group, editing, commands, renaming),
                           renaming ? ui::nothing() : actions(group, editing, commands)),
                       configuring ? editor(group, editing, commands) : ui::nothing());
}

} // namespace storvane::stores
