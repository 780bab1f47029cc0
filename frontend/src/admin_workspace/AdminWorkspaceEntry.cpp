/*
 * Builds the administrator's screen: a sidebar with three entries, an account footer and a main
 * area chosen from the current page. AdminWorkspace first sets up the message client, the admin
 * API, the contexts and their action coroutines, then reads the signals and picks the main area
 * from them. Clicks go back out as a page change through AdminPage::show, as a Refresh sent to the
 * certification coroutine, or as both. The page and the status filter are signals of the shell
 * itself, so the filter is still set when the administrator returns from another entry.
 */
#include <algorithm>
#include <array>

#include "admin_workspace/AdminContexts.h"
#include "admin_workspace/AdminPage.h"
#include "admin_workspace/AdminWorkspace.h"
#include "admin_workspace/CertificationClaims.h"
#include "admin_workspace/CertificationConversation.h"
#include "admin_workspace/CertificationList.h"
#include "admin_workspace/ContactInquiriesPage.h"
#include "admin_workspace/ProductCategoriesPage.h"
#include "ui/Fatal.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/AccountFooter.h"
#include "workspace/WorkspaceClient.h"
#include "workspace/WorkspaceEnvironment.h"
#include "workspace/WorkspaceShell.h"

namespace storvane::admin_workspace {

namespace {

using StatusFilter = std::optional<domain::CertificationStatus>;

// Needs a WorkspaceEnvironment provided above it, from which the address, timeout and proxy of the
// service come. The token goes into the API when it is built; a new token mounts the whole
// workspace afresh, so no later update is needed here.
AdminApi const& use_admin_api(std::string const& token) {
    auto const& environment = ui::use_context<workspace::WorkspaceEnvironment>();
    // The factory captures by reference, so it has to run within this call.
    return ui::use_context_provider<AdminApi>([&] {
        auto api = build_admin_api(token, environment.service.base_url, environment.io,
                                   environment.service.request_timeout, environment.service.proxy);
        // Only a machine without a usable certificate store gets here.
        if (!api) ui::fatal(api.error().message);
        // Moved out of the result, which must hold a value by now; the check above therefore comes
        // first.
        return std::move(*api);
    });
}

// Draws one button per status and marks the current one. A click just sets the signal and loads
// nothing, because certification_view filters the list it already has.
ui::Node filter_bar(ui::Signal<StatusFilter> const& filter) {
    struct Choice {
        char const* label;
        // Empty means no restriction, which is how "All" is expressed without a status of its own.
        StatusFilter value;
    };
    static constexpr std::array<Choice, 5> choices = {
        {{"Pending", domain::CertificationStatus::pending},
         {"Under review", domain::CertificationStatus::reviewing},
         {"Approved", domain::CertificationStatus::approved},
         {"Rejected", domain::CertificationStatus::rejected},
         {"All", std::nullopt}}};
    // Read once, so that the buttons are all compared with the same value.
    auto const current = filter.get();
    std::vector<ui::Node> buttons;
    for (auto const& choice : choices) {
        // Two empty optionals compare equal, so "All" is marked by the same test as the rest: with
        // the filter empty, the four real statuses differ and the fifth choice matches.
        auto button =
            choice.value == current
                ? ui::el("button").cls("rounded-lg bg-[#173f30] px-4 py-2 text-xs font-medium text-white")
                : ui::el("button").cls("rounded-lg px-4 py-2 text-xs text-stone-500 hover:bg-stone-100");
        // The value is copied into the handler, which runs long after this loop has ended.
        buttons.push_back(
            std::move(button).on_click([filter, value = choice.value] { filter.set(value); })(choice.label));
    }
    return ui::el("div").cls("flex shrink-0 items-center gap-1 border-b border-stone-200 bg-white px-8 py-3")(
        std::move(buttons));
}

// Header and filter bar stay in place whatever the state; just the body switches between the
// loading text and the list.
ui::Node certification_view(AdminCertificationsContext const& certifications,
                            ui::Signal<StatusFilter> const& filter, AdminPage const& page, bool synchronizing,
                            ui::Coroutine<AdminCertificationAction> const& refresh) {
    // Loading also disables the Refresh button below. Synchronizing on its own hides the list but
    // leaves the button enabled.
    bool const loading = certifications.loading.get();
    ui::Node body;
    // A reload says so in words, as the first load does.
    if (synchronizing || loading) {
        body = ui::el("p").cls("py-16 text-center text-sm text-stone-400")(
            "Loading certification applications…");
    } else {
        // The filter works on the loaded list and keeps its order: of three applications that are
        // pending, approved and pending, "Pending" shows the first and the third, and "All" shows
        // the three.
        auto const wanted = filter.get();
        std::vector<domain::ProviderCertificationListItem> shown;
        for (auto const& application : certifications.applications.get())
            if (!wanted || application.status == *wanted) shown.push_back(application);
        body = ui::component<CertificationList>({std::move(shown), page});
    }
    return ui::fragment(
        ui::el("header").cls(
            "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
            ui::el("div")(ui::el("p").cls("text-sm font-medium")("Provider certifications"),
                          ui::el("p").cls("mt-0.5 text-xs text-stone-400")(
                              "Review applications and claim the ones you will handle")),
            ui::el("button")
                .cls("rounded-lg border border-stone-200 px-4 py-2 text-xs text-stone-600 hover:bg-stone-50 "
                     "disabled:opacity-50")
                .flag("disabled", loading)
                .on_click([refresh] { refresh.send(AdminCertificationAction::Refresh); })("Refresh")),
        filter_bar(filter), ui::el("div").cls("min-h-0 flex-1 overflow-y-auto px-8 py-6")(std::move(body)));
}

} // namespace

ui::Node AdminWorkspace(AdminWorkspaceProps const& props) {
    // The order of these hooks is fixed for the life of the shell.
    auto const client = workspace::use_workspace_message_client(props.token);
    // Called for the context it provides; the shell itself has no use for the returned reference.
    use_admin_api(props.token);
    auto const synchronizing = workspace::use_realtime_inbox(client);
    auto const shell = workspace::use_workspace_shell();

    // Each context is made before the coroutines that work on it, since they take it, or its
    // saving flag, as an argument.
    auto const certifications = init_admin_certifications_context();
    auto const refresh_certifications = start_certification_actions(certifications);
    auto const categories = init_admin_categories_context();
    start_admin_category_loader(categories);
    start_category_actions(categories.saving);
    auto const contacts = init_admin_contacts_context();
    start_contact_actions(contacts);

    auto const filter = ui::use_signal(StatusFilter(domain::CertificationStatus::pending));
    auto const page = use_admin_page();
    // Has to follow the coroutine and the page, because a claim reloads the list through the one
    // and opens the review through the other. It also provides the context that the certification
    // rows use.
    use_certification_claims(refresh_certifications, page, certifications.loading);
    // Showing the tab without an id clears the open review, which brings the list back. The reload
    // then picks up what changed during the review.
    auto const close_review = ui::use_callback<void()>([page, refresh_certifications] {
        page.show(AdminTab::Certifications);
        refresh_certifications.send(AdminCertificationAction::Refresh);
    });
    // Reloads without a page change, so the review stays open and is drawn again from the new list
    // entry, with its new status.
    auto const review_changed = ui::use_callback<void()>(
        [refresh_certifications] { refresh_certifications.send(AdminCertificationAction::Refresh); });
    // The administrator has no profile page: the account line does nothing.
    auto const open_profile = ui::use_callback<void()>([] {});

    auto const& applications = certifications.applications.get();
    // Counts over the whole list, not the filtered one: with two pending applications the badge
    // says 2 even while the filter shows the approved ones.
    auto const pending = std::ranges::count(applications, domain::CertificationStatus::pending,
                                            &domain::ProviderCertificationListItem::status);
    auto const current_tab = page.tab.get();
    auto const review_id = page.review.get();
    // The end iterator covers two cases, no review open and an open id that the current list
    // lacks. Both fall through to the list view below. The iterator points into the signal's list,
    // so it is good for this render and must not be kept in a handler.
    auto const open_application =
        review_id ? std::ranges::find(applications, *review_id,
                                      &domain::ProviderCertificationListItem::certification_id)
                  : applications.end();

    ui::Node main_area;
    // The tab is tested before the review. The review is keyed by certification id, so going from
    // review 7 to review 9 starts with fresh state instead of the text typed for 7.
    if (current_tab == AdminTab::ContactInquiries)
        main_area = ui::component<ContactInquiriesPage>();
    else if (current_tab == AdminTab::ProductCategories)
        main_area = ui::component<ProductCategoriesPage>();
    else if (open_application != applications.end())
        main_area =
            ui::component<CertificationConversation>({*open_application, close_review, review_changed})
                .key(open_application->certification_id);
    else
        main_area =
            certification_view(certifications, filter, page, synchronizing.get(), refresh_certifications);

    // The mark depends on the tab alone, so this entry stays marked while a review is open.
    auto certifications_entry =
        current_tab == AdminTab::Certifications
            ? ui::el("button").cls("flex w-full items-center justify-between rounded-xl bg-white/12 px-3 "
                                   "py-3 text-left text-sm font-medium")
            : ui::el("button").cls("flex w-full items-center justify-between rounded-xl px-3 py-3 text-left "
                                   "text-sm text-emerald-50/70 hover:bg-white/8");
    auto categories_entry =
        current_tab == AdminTab::ProductCategories
            ? ui::el("button").cls("mt-1 flex w-full items-center gap-3 rounded-xl bg-white/12 px-3 py-3 "
                                   "text-left text-sm font-medium")
            : ui::el("button").cls("mt-1 flex w-full items-center gap-3 rounded-xl px-3 py-3 text-left "
                                   "text-sm text-emerald-50/70 hover:bg-white/8");
    auto contacts_entry =
        current_tab == AdminTab::ContactInquiries
            ? ui::el("button").cls("mt-1 flex w-full items-center gap-3 rounded-xl bg-white/12 px-3 py-3 "
                                   "text-left text-sm font-medium")
            : ui::el("button").cls("mt-1 flex w-full items-center gap-3 rounded-xl px-3 py-3 text-left "
                                   "text-sm text-emerald-50/70 hover:bg-white/8");

    // May be empty, in which case the footer gets no profile.
    auto const& current_user = shell.current_user.get();
    return ui::el("section").cls("flex h-screen overflow-hidden bg-[#f6f7f4] text-[#1d2721]")(
        ui::el("aside").cls("flex h-screen w-72 shrink-0 flex-col bg-[#173f30] px-4 py-5 text-white")(
            ui::el("div").cls("px-3 pb-7")(
                ui::el("p").cls("text-[11px] font-semibold tracking-[.22em] text-emerald-200/70")("STOV"),
                ui::el("h1").cls("mt-1 text-lg font-semibold")("Administrator workspace")),
            ui::el("nav")(std::move(certifications_entry)
                              .on_click([page, refresh_certifications] {
                                  // Also closes an open review, as no id is passed, and reloads
                                  // even when the list is already shown.
                                  page.show(AdminTab::Certifications);
                                  refresh_certifications.send(AdminCertificationAction::Refresh);
                              })(ui::el("span").cls("flex items-center gap-3")(ui::icon("badge-check", 18),
                                                                               "Provider certifications"),
                                 pending > 0 ? ui::Node(ui::el("span").cls(
                                                   "rounded-full bg-amber-300 px-2 py-0.5 text-xs "
                                                   "font-semibold text-amber-950")(std::to_string(pending)))
                                             : ui::nothing()),
                          std::move(categories_entry).on_click([page] {
                              // Leaving for another entry drops the open review as well, so the
                              // way back leads to the list.
                              page.show(AdminTab::ProductCategories);
                          })(ui::icon("boxes", 18), "Product categories"),
                          std::move(contacts_entry).on_click([page] {
                              page.show(AdminTab::ContactInquiries);
                          })(ui::icon("mail", 18), "Contact inquiries")),
            ui::component<workspace::WorkspaceAccountFooter>(
                {current_user ? std::optional<domain::UserProfile>(current_user->profile) : std::nullopt,
                 open_profile, shell.profile_loading.get(), synchronizing.get()})),
        ui::el("main").cls("flex h-screen min-w-0 flex-1 flex-col overflow-hidden")(std::move(main_area)));
}

} // namespace storvane::admin_workspace
