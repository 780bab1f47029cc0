/*
 * Draws certification applications as a windowed list of rows, each with one action that depends
 * on the application's status and on whether it is assigned to the current administrator.
 * CertificationList turns the applications into row props and leaves the drawing to
 * CertificationRow. A row keeps no state of its own: it reads the claims in progress and the
 * reload flag from the CertificationClaims context. Claiming goes out through that context's claim
 * callback, while opening a review goes through the page selection handed down in the props.
 */
#include "admin_workspace/CertificationList.h"

#include <algorithm>

#include "admin_workspace/AdminLabels.h"
#include "admin_workspace/CertificationClaims.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/AccountFooter.h"
#include "workspace/SharedRows.h"
#include "workspace/TimeText.h"

namespace storvane::admin_workspace {

// Works out the action first, then lays out four cells: applicant, qualification with experience
// and submission time, status badge, action. A pending row offers the claim regardless of
// assignment; in the other states only the assigned administrator gets a button and others see
// plain text.
ui::Node CertificationRow(CertificationRowProps const& props) {
    auto const& claims = ui::use_context<CertificationClaims>();

    auto const& item = props.certification;
    auto const certification_id = item.certification_id;
    auto const label = workspace::provider_qualification_label(item.application.qualification);
    auto const selected = props.selected_certification;
    // The record may change with the reload under way: act on the one it brings.
    bool const reloading = claims.list_loading.get();

    // Shared by "Continue review" and "View record", which open the same page and differ only in
    // their label. It captures copies, since the click comes after this function has returned and
    // its locals are gone.
    auto open_review = [selected, certification_id] {
        selected.show(AdminTab::Certifications, certification_id);
    };
    ui::Node action;
    bool const own = item.assigned_to_current_admin;
    switch (item.status) {
    case domain::CertificationStatus::pending: {
        // Busy is per application: with 12 and 15 in the claiming set, those two rows read
        // "Claiming…" and are disabled, while row 13 can still be claimed. A reload disables the
        // button too but leaves its label at "Claim review".
        bool const busy =
            std::ranges::find(claims.claiming.get(), certification_id) != claims.claiming.get().end();
        action =
            ui::el("button")
                .cls("rounded-lg bg-[#173f30] px-4 py-2 text-xs font-medium text-white disabled:opacity-50")
                .flag("disabled", busy || reloading)
                .on_single_click([claim = claims.claim, certification_id] { claim(certification_id); })(
                    busy ? "Claiming…" : "Claim review");
        break;
    }
    case domain::CertificationStatus::reviewing:
        action =
            own ? ui::Node(ui::el("button")
                               .cls("rounded-lg border border-emerald-700 px-4 py-2 text-xs font-medium "
                                    "text-emerald-800 hover:bg-emerald-50 disabled:opacity-50")
                               .flag("disabled", reloading)
                               .on_click(open_review)("Continue review"))
                : ui::Node(ui::el("span").cls("text-xs text-stone-400")("Handled by another administrator"));
        break;
    // Takes every status other than pending and reviewing, so a status added to the enum would
    // show as "View record" or "Completed" until it gets a case here.
    default:
        action = own ? ui::Node(ui::el("button")
                                    .cls("rounded-lg border border-emerald-700 px-4 py-2 text-xs font-medium "
                                         "text-emerald-800 hover:bg-emerald-50 disabled:opacity-50")
                                    .flag("disabled", reloading)
                                    .on_click(open_review)("View record"))
                     : ui::Node(ui::el("span").cls("text-xs text-stone-400")("Completed"));
    }

    // The status and action columns are as wide as their badge and button;
    // the room they leave goes to the applicant and the qualification, whose
    // texts wrap rather than being cut.
    return ui::el("article").cls("grid grid-cols-[minmax(0,1.2fr)_minmax(0,1fr)_7rem_8rem] items-center "
                                 "gap-6 border-b border-stone-100 px-6 py-5 last:border-b-0")(
        ui::el("div").cls("flex min-w-0 items-center gap-3")(
            ui::el("div").cls("flex h-10 w-10 shrink-0 items-center justify-center rounded-full "
                              "bg-emerald-100 text-sm font-semibold text-emerald-900")(
                workspace::profile_initial(item.applicant.display_name)),
            ui::el("div").cls("min-w-0")(
                ui::el("p").cls("text-sm font-semibold [overflow-wrap:anywhere]")(
                    item.applicant.display_name),
                ui::el("p").cls("mt-0.5 text-xs text-stone-400 [overflow-wrap:anywhere]")(
                    item.applicant.email))),
        ui::el("div").cls("min-w-0")(ui::el("p").cls("text-sm font-medium")(label.title),
                                     ui::el("p").cls("mt-1 text-xs text-stone-400 [overflow-wrap:anywhere]")(
                                         label.detail + " · " +
                                         std::to_string(item.application.experience_years) +
                                         " years of experience"),
                                     ui::el("p").cls("mt-1 text-[11px] text-stone-400")(
                                         workspace::format_utc(item.submitted_at, "%Y-%m-%d %H:%M"))),
        ui::el("div")(ui::el("span").cls(certification_status_badge_class(item.status))(
            certification_status_label(item.status))),
        ui::el("div").cls("text-right")(std::move(action)));
}

ui::Node CertificationList(CertificationListProps const& props) {
    // Returns before the windowed list is built, so an empty input shows the message in place of
    // an empty frame.
    if (props.applications.empty())
        return ui::el("div").cls(
            "flex min-h-80 items-center justify-center border-y border-dashed border-stone-200 text-center")(
            ui::el("div")(
                ui::icon("badge-check", 30, "mx-auto text-stone-300"),
                ui::el("p").cls("mt-3 text-sm font-medium text-stone-500")("No matching applications")));
    std::vector<CertificationRowProps> rows;
    rows.reserve(props.applications.size());
    // Each row gets its own copy of the application, in the order given. The list below is keyed
    // by certification_id, so an id should occur only once in the input.
    for (auto const& application : props.applications)
        rows.push_back({application, props.selected_certification});
    // A row is 97 pixels tall; long names and e-mails wrap, so the page
    // measures the rows it draws.
    return ui::windowed_list<CertificationRow>(
        {.classes = "mx-auto max-w-6xl overflow-hidden rounded-2xl border border-stone-200 bg-white",
         .row_height = 97,
         .measured = true},
        std::move(rows), [](CertificationRowProps const& row) { return row.certification.certification_id; });
}

} // namespace storvane::admin_workspace
