#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "domain/Product.h"
#include "domain/ProviderQualification.h"
#include "domain/SubOrder.h"
#include "ui/Component.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"
#include "workspace/ConversationCommands.h"

// The list steps and rows that the role workspaces share. Each step keeps
// the order of its input.
namespace storvane::workspace {

// The store that a conversation is about: the id of the six store kinds
// (build_store to store_tasks), none for every other kind.
std::optional<std::int64_t> subject_store_id(domain::ConversationSubject const& subject);

// The conversations about the store `store_id`.
std::vector<database::ConversationSummary>
keep_store_conversations(std::span<database::ConversationSummary const> summaries, std::int64_t store_id);

// The cached categories whose id the store lists, in the cache's order; an
// id without a cached category gives nothing.
std::vector<domain::ProductCategory> next_store_category(std::span<domain::ProductCategory const> categories,
                                                         std::span<std::int64_t const> category_ids);

// The button of a conversation list row, shaded by whether the row is the
// selected one and whether its conversation is closed.
ui::Element conversation_row_button(bool selected, bool closed);

// One row of a conversation list: a component of its own, so that a change
// of one conversation renders that row alone.
enum class ConversationRowIcon : std::uint8_t { messages, badge };
struct ConversationListRowProps {
    std::int64_t conversation_id = 0;
    std::string title;
    std::string kind;
    std::uint64_t unread_count = 0;
    bool closed = false;
    bool selected = false;
    ConversationRowIcon icon = ConversationRowIcon::messages;
    ui::Signal<std::optional<std::int64_t>> select; // set to the row's conversation by a click
    friend bool operator==(ConversationListRowProps const&, ConversationListRowProps const&) = default;
};
ui::Node ConversationListRow(ConversationListRowProps const& props);

// The list of `conversations` in their order, drawn near the view only (a
// list grows with the user's history): each row has its display title, its
// subject's `kind_label` below it, its unread count and closed state. The
// row of `selected` (an element of `conversations`, or none) is selected and
// stays drawn; a click on a row sets `select` to its conversation.
ui::Node conversation_list(std::span<database::ConversationSummary const> conversations,
                           std::span<database::ConversationContact const> contacts,
                           std::string_view (*kind_label)(domain::ConversationSubject const&),
                           database::ConversationSummary const* selected, ConversationRowIcon icon,
                           ui::Signal<std::optional<std::int64_t>> select);

// A conversations page: the list in `side` on the left, the open
// conversation (or a hint) in `main`.
ui::Node conversation_split_layout(ui::Node side, ui::Node main);

// A card with the category's name and description, keyed by its id.
ui::Node render_product_category_row(domain::ProductCategory const& category);

// The categories whose `active` flag is set.
std::vector<domain::ProductCategory>
keep_active_categories(std::span<domain::ProductCategory const> categories);

// One button per candidate of an operations-manager selection, labelled
// "Operations manager " and the candidate's id. A click sends
// select_operations_manager for that candidate into the conversation of
// `commands` and closes the dialog (`manager_selection_open` := false).
std::vector<ui::Node> render_operations_manager_candidates(std::span<uuid::Uuid const> candidates,
                                                           ConversationCommands const& commands,
                                                           uuid::Uuid candidates_message_id,
                                                           ui::Signal<bool> manager_selection_open);

// A qualification in words: its title ("Operations manager") and detail
// ("General qualification", or for an operations manager the platform,
// " × categories " and the category ids joined by "、").
struct QualificationLabel {
    std::string title;
    std::string detail;
    friend bool operator==(QualificationLabel const&, QualificationLabel const&) = default;
};
QualificationLabel provider_qualification_label(domain::ProviderQualification const& qualification);

// One approved qualification of the provider's profile: a check badge, the
// title and "Qualification is active" (or, for an operations manager,
// "Amazon × 3 product categories").
ui::Node render_qualification_row(domain::ProviderQualification const& qualification);

// A conversation's id and its count of unread messages.
struct ConversationUnread {
    std::int64_t conversation_id = 0;
    std::uint64_t unread_count = 0;
    friend bool operator==(ConversationUnread const&, ConversationUnread const&) = default;
};
std::vector<ConversationUnread>
conversation_unread_pairs(std::span<database::ConversationSummary const> summaries);

// The title of a conversation: the contact's name for a contact
// conversation (the first contact that lists it), "Store configuration
// conversation #42" and the like for the store kinds, "Provider
// certification #" and the id, else "Business conversation".
std::string conversation_display_title(database::ConversationSummary const& conversation,
                                       std::span<database::ConversationContact const> contacts);

// The lines of a sub-order, each as two lines: "Mug × 3" and
// "MUG-01 · $12.50 each".
std::vector<ui::Node> render_sub_order_lines(std::span<domain::SubOrderLine const> lines);

} // namespace storvane::workspace
