#include "provider_workspace/ProviderProfilePage.h"

#include "ui/Icon.h"
#include "workspace/AccountFooter.h"
#include "workspace/SharedRows.h"

namespace storvane::provider_workspace {

namespace {

ui::Node profile_header(domain::UserProfile const& profile) {
    auto const initial =
        profile.display_name.empty() ? std::string("P") : workspace::profile_initial(profile.display_name);
    return ui::el("div").cls("flex items-center gap-5 border-b border-stone-200 pb-8")(
        ui::el("div").cls("flex h-16 w-16 shrink-0 items-center justify-center rounded-full bg-emerald-100 "
                          "text-2xl font-semibold text-emerald-900")(initial),
        ui::el("div").cls("min-w-0")(
            ui::el("h2").cls("truncate text-2xl font-semibold")(profile.display_name),
            ui::el("p").cls("mt-1 truncate text-sm text-stone-500")(profile.email)));
}

ui::Node qualification_list(std::vector<domain::ProviderQualification> const& qualifications) {
    if (qualifications.empty())
        return ui::el("div").cls(
            "mt-8 rounded-2xl border border-dashed border-stone-300 px-6 py-12 text-center")(
            ui::icon("badge-check", 28, "mx-auto text-stone-300"),
            ui::el("p").cls("mt-3 text-sm font-medium text-stone-600")("No approved qualifications yet"),
            ui::el("p").cls("mt-1 text-xs text-stone-400")(
                "Approved provider qualifications will appear here."));
    std::vector<ui::Node> rows;
    for (auto const& qualification : qualifications)
        rows.push_back(workspace::render_qualification_row(qualification));
    return ui::el("div").cls("mt-8 grid gap-3 sm:grid-cols-2")(std::move(rows));
}

} // namespace

ui::Node ProviderProfilePage(ProviderProfilePageProps const& props) {
    return ui::el("div").cls("h-full overflow-y-auto px-8 py-10")(ui::el("div").cls("mx-auto max-w-5xl")(
        props.profile ? profile_header(*props.profile) : ui::nothing(),
        ui::el("section").cls("mt-8")(
            ui::el("div").cls("flex items-start justify-between gap-6")(
                ui::el("div")(ui::el("p").cls("text-xs font-medium tracking-[.12em] text-emerald-700")(
                                  "Approved qualifications"),
                              ui::el("h3").cls("mt-1 text-lg font-semibold")("Provider qualifications"),
                              ui::el("p").cls("mt-2 max-w-2xl text-sm leading-6 text-stone-500")(
                                  "Certify product selection, listing, operations, customer service, or "
                                  "order processing skills. Operations managers qualify separately by "
                                  "platform and category.")),
                ui::el("button")
                    .cls("flex shrink-0 items-center gap-2 rounded-xl bg-[#173f30] px-5 py-3 text-sm "
                         "font-medium text-white transition hover:bg-emerald-900")
                    .on_click([view = props.view] { view.set(provider_page::NewCertification{}); })(
                        ui::icon("circle-plus", 17), "Apply for certification")),
            qualification_list(props.qualifications))));
}

} // namespace storvane::provider_workspace
