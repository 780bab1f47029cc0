#include "workspace/SharedRows.h"

#include <algorithm>
#include <unordered_map>

#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/AmountText.h"
#include "workspace/DisplayLabels.h"

namespace storvane::workspace {

namespace subject = domain::conversation_subject;

std::optional<std::int64_t> subject_store_id(domain::ConversationSubject const& conversation_subject) {
    return std::visit(
        [](auto const& kind) -> std::optional<std::int64_t> {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, subject::BuildStore> || std::is_same_v<K, subject::StoreConfig> ||
                          std::is_same_v<K, subject::StoreDefault> ||
                          std::is_same_v<K, subject::StoreOrders> ||
                          std::is_same_v<K, subject::StoreListings> || std::is_same_v<K, subject::StoreTasks>)
                return kind.store_id;
            else
                return std::nullopt;
        },
        static_cast<domain::ConversationSubject::variant const&>(conversation_subject));
}

std::vector<database::ConversationSummary>
keep_store_conversations(std::span<database::ConversationSummary const> summaries, std::int64_t store_id) {
    std::vector<database::ConversationSummary> kept;
    for (auto const& summary : summaries)
        if (subject_store_id(summary.subject) == store_id) kept.push_back(summary);
    return kept;
}

std::vector<domain::ProductCategory> next_store_category(std::span<domain::ProductCategory const> categories,
                                                         std::span<std::int64_t const> category_ids) {
    std::vector<domain::ProductCategory> found;
    for (auto const& category : categories)
        if (std::ranges::find(category_ids, category.id) != category_ids.end()) found.push_back(category);
    return found;
}

ui::Node render_product_category_row(domain::ProductCategory const& category) {
    return ui::el("div")
        .cls("rounded-xl border border-stone-200 px-4 py-3")
        .key(category.id)(
            ui::el("p").cls("text-sm font-medium")(category.definition.name),
            ui::el("p").cls("mt-1 text-xs leading-5 text-stone-500")(category.definition.description));
}

std::vector<domain::ProductCategory>
keep_active_categories(std::span<domain::ProductCategory const> categories) {
    std::vector<domain::ProductCategory> active;
    for (auto const& category : categories)
        if (category.active) active.push_back(category);
    return active;
}

std::vector<ui::Node> render_operations_manager_candidates(std::span<uuid::Uuid const> candidates,
                                                           ConversationCommands const& commands,
                                                           uuid::Uuid candidates_message_id,
                                                           ui::Signal<bool> manager_selection_open) {
    std::vector<ui::Node> buttons;
    buttons.reserve(candidates.size());
    for (auto const& candidate : candidates) {
        auto id = candidate.to_string();
        buttons.emplace_back(
            ui::el("button")
                .cls("w-full rounded-xl border border-stone-200 px-4 py-3 text-left text-sm "
                     "hover:border-emerald-700")
                .key(id)
                .on_click([commands, candidates_message_id, candidate, manager_selection_open] {
                    send_store_command(commands, domain::client_message_content::SelectOperationsManager{
                                                     candidates_message_id, candidate});
                    manager_selection_open.set(false);
                })("Operations manager " + id));
    }
    return buttons;
}

namespace {

namespace qualification_kind = domain::provider_qualification;

std::string_view qualification_title(domain::ProviderQualification const& qualification) {
    switch (qualification.index()) {
    case 0:
        return "Product selection assistant";
    case 1:
        return "Listing specialist";
    case 2:
        return "Operations manager";
    case 3:
        return "Customer service specialist";
    default:
        return "Order processing specialist";
    }
}

} // namespace

QualificationLabel provider_qualification_label(domain::ProviderQualification const& qualification) {
    QualificationLabel label{std::string(qualification_title(qualification)), "General qualification"};
    if (auto const* manager = std::get_if<qualification_kind::OperationsManager>(&qualification)) {
        label.detail = std::string(store_platform_label(manager->platform)) + " × categories ";
        for (std::size_t k = 0; k < manager->category_ids.size(); ++k) {
            if (k > 0) label.detail += "、";
            label.detail += std::to_string(manager->category_ids[k]);
        }
    }
    return label;
}

ui::Node render_qualification_row(domain::ProviderQualification const& qualification) {
    std::string detail = "Qualification is active";
    if (auto const* manager = std::get_if<qualification_kind::OperationsManager>(&qualification))
        detail = std::string(store_platform_label(manager->platform)) + " × " +
                 std::to_string(manager->category_ids.size()) + " product categories";
    return ui::el("div").cls("flex items-start gap-3 border-y border-stone-200 px-1 py-4")(
        ui::icon("badge-check", 19, "mt-0.5 text-emerald-700"),
        ui::el("div")(
            ui::el("p").cls("text-sm font-semibold")(std::string(qualification_title(qualification))),
            ui::el("p").cls("mt-1 text-xs text-stone-500")(detail)));
}

std::vector<ConversationUnread>
conversation_unread_pairs(std::span<database::ConversationSummary const> summaries) {
    std::vector<ConversationUnread> pairs;
    pairs.reserve(summaries.size());
    for (auto const& summary : summaries)
        pairs.push_back({summary.conversation_id, summary.unread_count});
    return pairs;
}

namespace {

// The title, with the contact's name asked of `contact_name` (a pointer to
// it, or null) only for a contact conversation.
template <class ContactName>
std::string display_title(database::ConversationSummary const& conversation,
                          ContactName const& contact_name) {
    return std::visit(
        [&](auto const& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, subject::ProviderContact>) {
                if (std::string const* name = contact_name()) return *name;
                return "Contact conversation";
            } else if constexpr (std::is_same_v<K, subject::BuildStore>) {
                return "Store setup conversation #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::StoreConfig>) {
                return "Store configuration conversation #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::StoreDefault>) {
                return "Store team conversation #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::StoreOrders>) {
                return "Order collaboration #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::StoreListings>) {
                return "Product collaboration #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::StoreTasks>) {
                return "Task collaboration #" + std::to_string(kind.store_id);
            } else if constexpr (std::is_same_v<K, subject::ProviderCertification>) {
                return "Provider certification #" + std::to_string(kind.certification_id);
            } else {
                return "Business conversation";
            }
        },
        static_cast<domain::ConversationSubject::variant const&>(conversation.subject));
}

} // namespace

std::string conversation_display_title(database::ConversationSummary const& conversation,
                                       std::span<database::ConversationContact const> contacts) {
    return display_title(conversation, [&]() -> std::string const* {
        for (auto const& contact : contacts)
            if (std::ranges::find(contact.conversation_ids, conversation.conversation_id) !=
                contact.conversation_ids.end())
                return &contact.profile.display_name;
        return nullptr;
    });
}

std::vector<ui::Node> render_sub_order_lines(std::span<domain::SubOrderLine const> lines) {
    std::vector<ui::Node> items;
    items.reserve(lines.size());
    for (auto const& line : lines)
        items.emplace_back(ui::el("div").cls("mt-3")(
            ui::el("p").cls("text-sm font-medium")(line.name + " × " + std::to_string(line.quantity)),
            ui::el("p").cls("mt-1 text-xs text-stone-400")(line.sku + " · " +
                                                           dollar_text(line.unit_price_minor) + " each")));
    return items;
}

ui::Element conversation_row_button(bool selected, bool closed) {
    if (selected && closed)
        return ui::el("button").cls("flex w-full items-center gap-3 border-b border-stone-200 bg-stone-200 "
                                    "px-5 py-4 text-left opacity-75");
    if (selected)
        return ui::el("button").cls(
            "flex w-full items-center gap-3 border-b border-stone-200 bg-emerald-50/70 px-5 py-4 text-left");
    if (closed)
        return ui::el("button").cls("flex w-full items-center gap-3 border-b border-stone-200 bg-stone-100 "
                                    "px-5 py-4 text-left opacity-65 transition hover:opacity-90");
    return ui::el("button").cls("flex w-full items-center gap-3 border-b border-stone-200 bg-white px-5 py-4 "
                                "text-left transition hover:bg-stone-50");
}

ui::Node ConversationListRow(ConversationListRowProps const& props) {
    return conversation_row_button(props.selected, props.closed)
        .on_click([select = props.select, id = props.conversation_id] { select.set(id); })(
            ui::el("div").cls(
                "flex h-9 w-9 items-center justify-center rounded-xl bg-emerald-100 text-emerald-800")(
                props.icon == ConversationRowIcon::badge ? ui::icon("badge-check", 18)
                                                         : ui::icon("messages-square", 18)),
            ui::el("div").cls("min-w-0 flex-1")(
                ui::el("p").cls("text-sm font-medium [overflow-wrap:anywhere]")(props.title),
                ui::el("p").cls("mt-1 text-xs text-stone-500")(props.kind)),
            props.unread_count > 0
                ? ui::Node(ui::el("span").cls(
                      "min-w-5 rounded-full bg-emerald-700 px-1.5 py-0.5 text-center "
                      "text-[10px] font-semibold text-white")(std::to_string(props.unread_count)))
                : ui::nothing(),
            props.closed ? ui::icon("lock-keyhole", 15, "text-stone-400") : ui::nothing(),
            ui::icon("chevron-right", 16, "text-stone-300"));
}

ui::Node conversation_list(std::span<database::ConversationSummary const> conversations,
                           std::span<database::ConversationContact const> contacts,
                           std::string_view (*kind_label)(domain::ConversationSubject const&),
                           database::ConversationSummary const* selected, ConversationRowIcon icon,
                           ui::Signal<std::optional<std::int64_t>> select) {
    // Each conversation's contact found once for the list, not by a walk of
    // the contacts per row: a provider's contacts grow with the list. The
    // first contact that names a conversation is its contact, as above.
    std::unordered_map<std::int64_t, std::string const*> contact_names;
    for (auto const& contact : contacts)
        for (auto const conversation_id : contact.conversation_ids)
            contact_names.emplace(conversation_id, &contact.profile.display_name);
    std::vector<ConversationListRowProps> rows;
    rows.reserve(conversations.size());
    std::optional<std::size_t> selected_index;
    for (auto const& summary : conversations) {
        if (&summary == selected) selected_index = rows.size();
        auto const contact_name = [&]() -> std::string const* {
            auto const found = contact_names.find(summary.conversation_id);
            return found == contact_names.end() ? nullptr : found->second;
        };
        rows.push_back({.conversation_id = summary.conversation_id,
                        .title = display_title(summary, contact_name),
                        .kind = std::string(kind_label(summary.subject)),
                        .unread_count = summary.unread_count,
                        .closed = summary.is_closed,
                        .selected = &summary == selected,
                        .icon = icon,
                        .select = select});
    }
    // A row is 75 pixels tall with a one-line title; longer titles wrap, so
    // the page measures the rows it draws.
    return ui::windowed_list<ConversationListRow>(
        {.label = {}, .row_height = 75, .measured = true}, std::move(rows),
        [](ConversationListRowProps const& row) { return row.conversation_id; }, selected_index);
}

ui::Node conversation_split_layout(ui::Node side, ui::Node main) {
    return ui::el("section").cls("grid h-full min-h-0 grid-cols-[22rem_minmax(0,1fr)] bg-white")(
        ui::el("aside").cls("min-h-0 overflow-y-auto border-r border-stone-200 bg-stone-50/50")(
            std::move(side)),
        ui::el("article").cls("min-h-0 overflow-hidden")(std::move(main)));
}

} // namespace storvane::workspace
