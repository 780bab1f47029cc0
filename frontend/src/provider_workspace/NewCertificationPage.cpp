/*
 * Draws the application form for a provider certification and turns its fields into one command.
 * The fields live in the signals of FormState, which the block builders read and their handlers
 * write. Submitting takes a snapshot of them, builds the application with qualification_of_kind
 * and experience_years_from_text, and sends it to the certification coroutine under a retry id. A
 * spawned task then waits for the answer and moves the shell to the conversations page if the post
 * was accepted. The product categories are loaded once, by a task of the page.
 */
#include "provider_workspace/NewCertificationPage.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "conversations/CategoryPickers.h"
#include "database/StoreQueries.h"
#include "json/PlainEnum.h"
#include "provider_workspace/AccountCommands.h"
#include "provider_workspace/ProviderContexts.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/DisplayLabels.h"
#include "workspace/RetryMessageId.h"
#include "workspace/SharedRows.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::provider_workspace {

namespace qualification = domain::provider_qualification;

namespace {

// The index of a label is the kind kept in FormState, and the switch in qualification_of_kind
// depends on the same order: card 3, "Customer service specialist", becomes CustomerService.
// Inserting or moving a label without changing the switch would submit a different qualification
// from the one shown.
constexpr std::array<char const*, 5> kind_labels = {"Product selection assistant", "Listing specialist",
                                                    "Operations manager", "Customer service specialist",
                                                    "Order processing specialist"};
// Shared by the page, which shows the platform and category block for this kind, and by the switch
// that builds the qualification; it has to remain the index of "Operations manager" above.
constexpr std::size_t operations_manager_kind = 2;

// The whole form as handles. Choosing another card writes the kind alone, so platform, ticked
// categories and texts survive a change of card and reappear when the user comes back to the
// operations manager.
struct FormState {
    ui::Signal<workspace::RetryMessageId> message_id;
    ui::Signal<std::size_t> qualification_kind;
    ui::Signal<domain::StorePlatform> platform;
    ui::Signal<std::vector<domain::ProductCategory>> product_categories; // active ones, by id
    ui::Signal<std::vector<std::int64_t>> selected_category_ids;         // in ticking order
    ui::Signal<std::string> experience_years_text;
    ui::Signal<std::string> experience_summary_text;
    ui::Signal<std::string> supporting_materials_text;
};

// Starts with the first card, Amazon and no ticked category. The initializers follow the member
// order of FormState; the last three have the same type, so the compiler would not notice two of
// them swapped.
FormState use_form_state() {
    return {ui::use_signal([] { return workspace::RetryMessageId(); }),
            ui::use_signal(std::size_t{0}),
            ui::use_signal(domain::StorePlatform::amazon),
            ui::use_signal(std::vector<domain::ProductCategory>()),
            ui::use_signal(std::vector<std::int64_t>()),
            ui::use_signal(std::string()),
            ui::use_signal(std::string()),
            ui::use_signal(std::string())};
}

// Builds one card per label and highlights the chosen one. A click writes the card's index, which
// also decides whether the operations manager block is shown.
ui::Node option_cards(FormState const& state) {
    auto const chosen = state.qualification_kind.get();
    std::vector<ui::Node> cards;
    for (std::size_t kind = 0; kind < kind_labels.size(); ++kind) {
        auto card =
            kind == chosen
                ? ui::el("button").cls("rounded-xl border border-emerald-800 bg-emerald-50 px-4 py-3 "
                                       "text-left text-sm font-medium text-emerald-900")
                : ui::el("button").cls("rounded-xl border border-stone-300 bg-white px-4 py-3 text-left "
                                       "text-sm text-stone-600 transition hover:border-emerald-700");
        // The cards stand inside the form, where a button without a type would submit it; "button"
        // makes a click choose and nothing more.
        cards.emplace_back(std::move(card)
                               .key(kind)
                               .attr("type", "button")
                               .on_click([chosen_kind = state.qualification_kind, kind] {
                                   chosen_kind.set(kind);
                               })(kind_labels[kind]));
    }
    return ui::el("div").cls("mt-6 grid gap-3 sm:grid-cols-2 lg:grid-cols-3")(std::move(cards));
}

// Builds the boxes in the order of the loaded categories, while the ticks come from the separate
// list of selected ids. The two lists are matched by id, so neither needs the order of the other.
std::vector<ui::Node> category_check_boxes(FormState const& state) {
    auto const& selected = state.selected_category_ids.get();
    std::vector<ui::Node> boxes;
    for (auto const& category : state.product_categories.get()) {
        bool const ticked = std::ranges::find(selected, category.id) != selected.end();
        auto card = ticked ? ui::el("label").cls("flex cursor-pointer items-start gap-3 rounded-xl border "
                                                 "border-emerald-700 bg-emerald-50 px-4 py-3")
                           : ui::el("label").cls("flex cursor-pointer items-start gap-3 rounded-xl border "
                                                 "border-stone-200 bg-white px-4 py-3");
        boxes.emplace_back(std::move(card).key(category.id)(
            ui::el("input")
                .cls("mt-1")
                .attr("type", "checkbox")
                .checked(ticked)
                .on_change(
                    [selected_ids = state.selected_category_ids, id = category.id](ui::Event const& event) {
                        // Passes on the state the event reports and does not flip the `ticked`
                        // value from when the box was drawn.
                        conversations::toggle_category_selection(selected_ids, id, event.checked);
                    }),
            ui::el("span")(ui::el("span").cls("block text-sm font-medium")(category.definition.name),
                           ui::el("span").cls("mt-1 block text-xs leading-5 text-stone-500")(
                               category.definition.description))));
    }
    return boxes;
}

// The fields that an operations manager application needs beyond the common ones: the platform and
// the categories of its scope.
ui::Node operations_manager_block(FormState const& state) {
    // Empty before the load has finished and after one that failed, as well as when no category is
    // active; the same notice is shown in each case.
    auto const& categories = state.product_categories.get();
    return ui::fragment(
        ui::el("div").cls("mt-6")(ui::el("label").cls("mb-2 block text-sm font-medium")("Operating platform"),
                                  ui::el("select")
                                      .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 "
                                           "outline-none transition focus:border-emerald-700")
                                      .value(std::string(json::wire_name(state.platform.get())))
                                      .on_input([platform = state.platform](ui::Event const& event) {
                                          // The event carries text, so the enumerator is found by
                                          // comparing wire names, the same form in which the
                                          // current value is handed to the select. Text that
                                          // matches no platform leaves the signal as it was.
                                          for (auto candidate : workspace::all_store_platforms)
                                              if (json::wire_name(candidate) == event.value)
                                                  platform.set(candidate);
                                      })(workspace::store_platform_label(workspace::all_store_platforms))),
        ui::el("div").cls("mt-6")(
            ui::el("label").cls("mb-2 block text-sm font-medium")("Product categories (select multiple)"),
            categories.empty()
                ? ui::Node(ui::el("p").cls(
                      "rounded-xl border border-dashed border-stone-300 px-4 py-5 text-sm text-stone-400")(
                      "No product categories are available"))
                : ui::Node(ui::el("div").cls("grid gap-3 sm:grid-cols-2")(category_check_boxes(state)))));
}

// Binds a text area to a signal in both directions. The caller passes the element with its size,
// limits and placeholder already set, and this adds the label, the value and the input handler.
ui::Node text_area_block(char const* block_class, std::string_view label, ui::Element area,
                         ui::Signal<std::string> const& value) {
    return ui::el("div").cls(block_class)(
        ui::el("label").cls("mb-2 block text-sm font-medium")(label),
        std::move(area).value(value.get()).on_input([value](ui::Event const& event) {
            value.set(event.value);
        }));
}

// The newest certification the provider has a conversation for, 0 when none.
std::int64_t newest_certification(std::span<database::ConversationSummary const> summaries) {
    // Newest means the largest certification id, whatever the order of the list: ids 4, 9 and 7
    // give 9. Summaries with another subject are skipped.
    std::int64_t newest = 0;
    for (auto const& summary : summaries)
        if (auto const* certification =
                std::get_if<domain::conversation_subject::ProviderCertification>(&summary.subject))
            newest = std::max(newest, certification->certification_id);
    return newest;
}

// Sends one application and leaves the waiting to a task, so the submit handler returns at once.
// The form is left as it is until an accepted answer changes the page.
void submit_application(FormState const& state, ui::Signal<ProviderPage> const& page,
                        ui::Coroutine<CertificationApplicationAction> const& certifications,
                        ui::TaskScope const& tasks, std::int64_t newest_known) {
    // Signals are peeked at here, at the moment of submission. Platform and category ids are
    // passed for every kind, and qualification_of_kind drops them where they do not apply. Years
    // that cannot be read become 0.
    domain::ProviderCertificationApplication application{
        qualification_of_kind(state.qualification_kind.peek(), state.platform.peek(),
                              state.selected_category_ids.peek()),
        experience_years_from_text(state.experience_years_text.peek()), state.experience_summary_text.peek(),
        state.supporting_materials_text.peek()};
    auto [reply, answer] = ui::oneshot<bool>();
    domain::ClientMessageContent command =
        domain::client_message_content::ApplyForProviderCertification{std::move(application)};
    // The same application again is a retry; an edited one is another.
    auto const message_id = workspace::retry_id_for(state.message_id, command);
    // The id was computed from `command` before this move. If the queue does not take the action,
    // no answer will come, so no task is spawned and the page stays.
    if (!certifications.send({std::move(command), message_id, std::move(reply)})) return;
    tasks.spawn([page, kept = state.message_id, message_id, newest_known,
                 answer = std::move(answer)]() mutable -> boost::asio::awaitable<void> {
        auto accepted = co_await answer.wait();
        // Leaves the page and its retry id alone both when the wait ends without an answer and
        // when the post was not accepted, so the unchanged form can be sent again under the same
        // id.
        if (!accepted || !*accepted) co_return;
        workspace::retry_id_accepted(kept, message_id);
        // Hands over the figure from submit time without reading the list again: a certification
        // conversation that was added while the post ran is not reflected in it.
        page.set(provider_page::Conversations{newest_known});
    });
}

} // namespace

// Reads whole years from the typed text and answers 0 for whatever it cannot take: "7" and "+7"
// give 7, while "-3", "4.5", " 7" and "" give 0. A caller cannot tell such a 0 from a typed "0".
std::uint8_t experience_years_from_text(std::string_view text) {
    // std::from_chars does not accept a plus sign, so one is removed here. A second one, as in
    // "++7", fails the digit check.
    if (text.starts_with('+')) text.remove_prefix(1);
    // all_of is true for an empty range, so empty text, or a lone "+", needs its own test.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return 0;
    unsigned years = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), years);
    // With nothing but digits left, the error to expect is a number too large for unsigned, such
    // as "99999999999". The bound of 255 keeps the cast below lossless: "255" is kept, "256" gives
    // 0.
    if (error != std::errc() || end != text.data() + text.size() || years > 255) return 0;
    return static_cast<std::uint8_t>(years);
}

// Turns a card index into the qualification it stands for. Platform and categories enter the
// operations manager's value alone, so ticks left over from an earlier choice of card do not reach
// another kind's application.
domain::ProviderQualification qualification_of_kind(std::size_t kind, domain::StorePlatform platform,
                                                    std::vector<std::int64_t> category_ids) {
    switch (kind) {
    case 0:
        return qualification::ProductSelectionAssistant{};
    case 1:
        return qualification::ListingSpecialist{};
    case operations_manager_kind:
        return qualification::OperationsManager{platform, std::move(category_ids)};
    case 3:
        return qualification::CustomerService{};
    // Serves index 4, the last card, and would also take any larger index, so a sixth label needs
    // a case of its own.
    default:
        return qualification::OrderProcessingSpecialist{};
    }
}

// A labelled, required input bound to a signal of text. The signal holds what the input reports,
// even for numbers, and turning it into a value is left to the reader of the signal.
ui::Node FormField(FormFieldProps const& props) {
    // Number inputs get the range 0 to 80 for the browser to check; experience_years_from_text has
    // its own, wider bound of 255.
    bool const number = props.input_type == "number";
    return ui::el("div")(
        ui::el("label").cls("mb-2 block text-sm font-medium")(props.label),
        ui::el("input")
            .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 outline-none transition "
                 "focus:border-emerald-700 focus:ring-2 focus:ring-emerald-700/10")
            .attr("type", props.input_type)
            .value(props.value.get())
            .attr("placeholder", props.placeholder)
            .attr("maxlength", std::to_string(props.maxlength))
            .flag("required")
            .attr("min", number ? "0" : "")
            .attr("max", number ? "80" : "")
            .on_input([value = props.value](ui::Event const& event) { value.set(event.value); }));
}

// Collects state, contexts and task scope, starts the category load and lays out the form. The
// submit button follows the `submitting` flag, which the certification coroutine sets while it
// handles an action, so the page itself never writes it.
ui::Node NewCertificationPage(NewCertificationPageProps const& props) {
    auto const state = use_form_state();
    auto const& applications = ui::use_context<CertificationApplicationsContext>();
    auto const& conversations = ui::use_context<ConversationsContext>();
    auto const certifications = ui::use_context<ui::Coroutine<CertificationApplicationAction>>();
    auto const tasks = ui::use_tasks();
    auto const database = workspace::use_database();
    auto const toasts = workspace::use_toasts();
    // Once: the list is as current as the moment the page was opened.
    ui::use_task([categories = state.product_categories, database, toasts]() -> boost::asio::awaitable<void> {
        // A failed read leaves the category list empty and is toasted; the rest of the form
        // remains usable, since the other kinds need no categories.
        auto read = co_await database.run(&database::load_product_categories);
        if (read)
            categories.set(workspace::keep_active_categories(*read));
        else
            toasts->push("Unable to load product categories: " + read.error().message);
    });

    bool const submitting = applications.submitting.get();
    return ui::el("section").cls("h-full overflow-y-auto px-8 py-10 lg:px-12")(
        ui::el("form")
            .cls("mx-auto max-w-4xl")
            .on_submit(
                [state, page = props.page, certifications, tasks, listed = conversations.conversations] {
                    // The conversation list is peeked at on submission, not when the page is
                    // drawn, so certifications that arrived while the form was being filled in are
                    // counted.
                    submit_application(state, page, certifications, tasks,
                                       newest_certification(listed.peek()));
                },
                ui::prevent_default)(
                ui::el("div").cls("border-b border-stone-200 pb-7")(
                    ui::el("p").cls("text-sm leading-6 text-stone-500")(
                        "Apply for one qualification at a time. Operations manager qualifications are scoped "
                        "by platform and category, and you may hold multiple non-overlapping scopes.")),
                ui::el("div").cls("mt-8 flex items-center gap-3")(
                    ui::icon("building", 21, "text-emerald-800"),
                    ui::el("h2").cls("text-lg font-semibold")("Choose a qualification")),
                option_cards(state),
                state.qualification_kind.get() == operations_manager_kind ? operations_manager_block(state)
                                                                          : ui::nothing(),
                ui::el("div").cls("mt-4 max-w-48")(ui::component<FormField>(
                    {"Years of relevant experience", state.experience_years_text, "0", "number", 2})),
                text_area_block(
                    "mt-4", "Skills and experience",
                    ui::el("textarea")
                        .cls("min-h-32 w-full resize-y rounded-xl border border-stone-300 bg-white px-4 py-3 "
                             "outline-none transition focus:border-emerald-700 focus:ring-2 "
                             "focus:ring-emerald-700/10")
                        .attr("minlength", "20")
                        .attr("maxlength", "1000")
                        .flag("required")
                        .attr("placeholder",
                              "Describe relevant projects, responsibilities, and verifiable results"),
                    state.experience_summary_text),
                text_area_block(
                    "mt-6", "Supporting materials (optional)",
                    ui::el("textarea")
                        .cls("min-h-28 w-full resize-y rounded-xl border border-stone-300 bg-white px-4 py-3 "
                             "outline-none transition focus:border-emerald-700 focus:ring-2 "
                             "focus:ring-emerald-700/10")
                        .attr("maxlength", "500")
                        .attr("placeholder",
                              "Describe certificates, project examples, or other supporting evidence"),
                    state.supporting_materials_text),
                ui::el("div").cls("mt-8 flex items-center justify-end border-t border-stone-200 pt-6")(
                    ui::el("button")
                        .cls("rounded-xl bg-[#173f30] px-6 py-3 text-sm font-medium text-white transition "
                             "hover:bg-emerald-900 disabled:opacity-60")
                        .flag("disabled", submitting)(submitting ? "Submitting…" : "Submit application"))));
}

} // namespace storvane::provider_workspace
