/*
 * Shows contact inquiries as a selectable list beside a panel with the details of the chosen one.
 * The inquiries and the loading flag come from AdminContactsContext, while the choice is a signal
 * the page owns and stores as an id, not as a copy of the inquiry. A click in InquiryRow writes
 * the id to that signal; the page then looks it up in the current inquiries, marks the row and
 * fills the panel through inquiry_details. Refresh only sends an action to the contact coroutine,
 * and the page shows whatever the context then holds.
 */
#include "admin_workspace/ContactInquiriesPage.h"

#include <algorithm>

#include "admin_workspace/AdminContexts.h"
#include "admin_workspace/AdminLabels.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/TimeText.h"

namespace storvane::admin_workspace {

namespace {

struct InquiryRowProps {
    domain::ContactInquiry inquiry;
    // Worked out by the page rather than read from the signal inside the row, so a new choice
    // changes this flag only in the rows that lose or gain it.
    bool selected = false;
    ui::Signal<std::optional<std::int64_t>> selection;
    friend bool operator==(InquiryRowProps const&, InquiryRowProps const&) = default;
};

// The whole row is one button. The chosen row has a steady tint in place of the hover one;
// clicking it again sets the same id, so a choice can be replaced here but not cleared.
ui::Node InquiryRow(InquiryRowProps const& props) {
    auto const& inquiry = props.inquiry;
    auto const& selection = props.selection;
    bool const selected = props.selected;
    // Below 1280 pixels the second column is as wide as its stage label, and
    // a name or address too long for the first wraps rather than being cut.
    auto row =
        selected ? ui::el("button").cls(
                       "grid w-full grid-cols-[minmax(0,1fr)_auto] gap-6 border-b border-stone-100 "
                       "bg-emerald-50 px-5 py-4 text-left last:border-b-0 xl:grid-cols-[minmax(0,1fr)_10rem]")
                 : ui::el("button").cls(
                       "grid w-full grid-cols-[minmax(0,1fr)_auto] gap-6 border-b border-stone-100 px-5 py-4 "
                       "text-left hover:bg-stone-50 last:border-b-0 xl:grid-cols-[minmax(0,1fr)_10rem]");
    // The id is copied into the handler because `inquiry` refers to the props of this call, and
    // the click comes later.
    return std::move(row).on_click([selection, id = inquiry.id] { selection.set(id); })(
        ui::el("div").cls("min-w-0")(
            ui::el("p").cls("text-sm font-semibold [overflow-wrap:anywhere]")(inquiry.name),
            ui::el("p").cls("mt-1 text-xs text-stone-400 [overflow-wrap:anywhere]")(inquiry.email)),
        ui::el("div").cls("text-right")(
            ui::el("p").cls("text-xs text-stone-600")(business_stage_label(inquiry.business_stage)),
            ui::el("p").cls("mt-1 text-[11px] text-stone-400")(
                workspace::format_utc(inquiry.created_at, "%Y-%m-%d %H:%M"))));
}

ui::Node labelled(char const* label, ui::Node value) {
    return ui::el("div")(
        ui::el("dt").cls("text-[11px] font-medium uppercase tracking-wide text-stone-400")(label),
        ui::el("dd").cls("mt-1 text-sm")(std::move(value)));
}

// Gathers the entries in display order and wraps them in one dl. Email, preferred contact and
// business stage appear for each inquiry; phone and message only if they hold a value, so a
// missing one leaves no label without content.
ui::Node inquiry_details(domain::ContactInquiry const& inquiry) {
    std::vector<ui::Node> values;
    values.push_back(labelled("Email", ui::el("a")
                                           .cls("text-emerald-800 hover:underline")
                                           .attr("href", "mailto:" + inquiry.email)(inquiry.email)));
    if (inquiry.phone)
        values.push_back(labelled("Phone", ui::el("a")
                                               .cls("text-emerald-800 hover:underline")
                                               .attr("href", "tel:" + *inquiry.phone)(*inquiry.phone)));
    values.push_back(labelled("Preferred contact",
                              ui::text(std::string(preferred_contact_label(inquiry.preferred_contact)))));
    values.push_back(
        labelled("Business stage", ui::text(std::string(business_stage_label(inquiry.business_stage)))));
    // The whitespace-pre-line class keeps the line breaks of the message, while runs of spaces
    // collapse.
    if (inquiry.message)
        values.push_back(labelled(
            "Message",
            ui::el("p").cls("whitespace-pre-line rounded-xl bg-stone-50 px-4 py-3 leading-6 text-stone-700")(
                *inquiry.message)));
    return ui::el("div")(ui::el("h2").cls("text-lg font-semibold")(inquiry.name),
                         ui::el("p").cls("mt-1 text-xs text-stone-400")(
                             "Submitted " + workspace::format_utc(inquiry.created_at, "%B %-d, %Y at %H:%M")),
                         ui::el("dl").cls("mt-6 space-y-5")(std::move(values)));
}

} // namespace

ui::Node ContactInquiriesPage() {
    auto const& contacts = ui::use_context<AdminContactsContext>();
    auto const& refresh = ui::use_context<ui::Coroutine<AdminContactAction>>();
    auto const selection = ui::use_signal(std::optional<std::int64_t>());

    auto const& inquiries = contacts.inquiries.get();
    bool const loading = contacts.loading.get();
    auto const selected_id = selection.get();
    // A chosen id that is no longer among the inquiries gives end(), just as no choice does, and
    // the panel falls back to its prompt. The signal keeps the id, so the details return if a
    // later reload brings that inquiry back.
    auto const selected = selected_id
                              ? std::ranges::find(inquiries, *selected_id, &domain::ContactInquiry::id)
                              : inquiries.end();

    ui::Node list;
    // Loading is tested first so that a list still empty because it is being fetched does not read
    // as "No contact inquiries yet". The details panel does not depend on this flag and keeps
    // showing a choice that is still found.
    if (loading) {
        list = ui::el("p").cls("py-16 text-center text-sm text-stone-400")("Loading contact inquiries…");
    } else if (inquiries.empty()) {
        list = ui::el("div").cls("flex min-h-80 flex-col items-center justify-center border border-dashed "
                                 "border-stone-300 bg-white text-center")(
            ui::icon("mail", 30, "text-stone-300"),
            ui::el("p").cls("mt-3 text-sm font-medium text-stone-500")("No contact inquiries yet"),
            ui::el("p").cls("mt-1 text-xs text-stone-400")("New website submissions will appear here."));
    } else {
        std::vector<InquiryRowProps> rows;
        rows.reserve(inquiries.size());
        // Position of the chosen row, handed to the windowed list along with the rows; it stays
        // empty when nothing is chosen or the id is not found.
        std::optional<std::size_t> chosen;
        for (auto const& inquiry : inquiries) {
            // Taken before the push, when rows.size() is still this row's index: with ids 7, 9 and
            // 12 and 9 chosen, one row is already in place, so `chosen` is 1. An empty selected_id
            // equals no id, so then no row is marked.
            if (inquiry.id == selected_id) chosen = rows.size();
            rows.push_back({inquiry, inquiry.id == selected_id, selection});
        }
        // A row is 73 pixels tall; long names and addresses wrap, so the
        // page measures the rows it draws.
        list = ui::windowed_list<InquiryRow>(
            {.classes = "overflow-hidden rounded-2xl border border-stone-200 bg-white",
             .row_height = 73,
             .measured = true},
            std::move(rows), [](InquiryRowProps const& row) { return row.inquiry.id; }, chosen);
    }

    return ui::el("section").cls("flex h-full min-h-0 flex-col")(
        ui::el("header").cls(
            "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
            ui::el("div")(ui::el("p").cls("text-sm font-medium")("Contact inquiries"),
                          ui::el("p").cls("mt-0.5 text-xs text-stone-400")(
                              "People who requested more information on the public website")),
            ui::el("button")
                .cls("rounded-lg border border-stone-200 px-4 py-2 text-xs text-stone-600 hover:bg-stone-50 "
                     "disabled:opacity-50")
                .flag("disabled", loading)
                .on_click([refresh] { refresh.send(AdminContactAction::Refresh); })("Refresh")),
        // The details panel is narrower below 1280 pixels, where the list
        // beside a 25rem panel has no room for the names.
        ui::el("div").cls(
            "grid min-h-0 flex-1 grid-cols-[minmax(0,1fr)_20rem] xl:grid-cols-[minmax(0,1fr)_25rem]")(
            ui::el("div").cls("min-h-0 overflow-y-auto px-8 py-6")(std::move(list)),
            ui::el("aside").cls("min-h-0 overflow-y-auto border-l border-stone-200 bg-white px-6 py-8")(
                selected != inquiries.end()
                    ? inquiry_details(*selected)
                    : ui::el("p").cls(
                          "flex h-full items-center justify-center text-center text-sm text-stone-400")(
                          "Select an inquiry to view its contact details."))));
}

} // namespace storvane::admin_workspace
