/*
 * Runs claims of certification reviews as tasks of the component that calls the hook, and provides
 * the context through which rows start them. The ids in flight sit in a signal: the callback adds
 * an id before its task starts, and the task removes it at the end, after asking for a reload.
 */
#include "admin_workspace/CertificationClaims.h"

#include <algorithm>

#include "ui/Hooks.h"
#include "uuid/TimeOrdered.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

namespace {

// Claims the review in the administrator's account conversation and opens
// it once the service accepted, unless the administrator has opened another
// page meanwhile (the answer must not take that page away); reloads the list
// whatever happened.
boost::asio::awaitable<void> claim_certification_review(
    database::Database database, messaging::MessageClient client, std::shared_ptr<toast::ToastSink> toasts,
    ui::Coroutine<AdminCertificationAction> certifications, ui::Signal<std::vector<std::int64_t>> claiming,
    CertificationSelection selected_certification, std::int64_t certification_id) {
    // Taken before the first wait. If the count was 4 here and is 5 after the answer, the review
    // is not opened.
    auto const started_on = selected_certification.change_count();
    domain::OutgoingMessage message{
        uuid::new_time_ordered(),
        domain::client_message_content::ClaimProviderCertificationReview{certification_id}};
    auto posting = post_admin_command(database, client, toasts, std::move(message));
    bool const accepted = co_await std::move(posting);
    if (accepted && selected_certification.change_count() == started_on)
        selected_certification.show(AdminTab::Certifications, certification_id);
    certifications.send(AdminCertificationAction::Refresh);
    // Until this runs, another claim of the same id is ignored; afterwards a failed one can be
    // tried again.
    claiming.update(
        [certification_id](std::vector<std::int64_t>& ids) { std::erase(ids, certification_id); });
}

} // namespace

CertificationClaims use_certification_claims(ui::Coroutine<AdminCertificationAction> certifications,
                                             CertificationSelection selected_certification,
                                             ui::Signal<bool> list_loading) {
    auto const database = workspace::use_database();
    auto const client = workspace::use_message_client();
    auto const toasts = workspace::use_toasts();
    auto const claiming = ui::use_signal(std::vector<std::int64_t>());
    auto const tasks = ui::use_tasks();
    auto const claim = ui::use_callback<void(std::int64_t)>([=](std::int64_t certification_id) {
        if (std::ranges::find(claiming.peek(), certification_id) != claiming.peek().end()) return;
        // Added before the task is spawned, so a second click already finds the id.
        claiming.update(
            [certification_id](std::vector<std::int64_t>& ids) { ids.push_back(certification_id); });
        // The claim takes its parameters by value, so its coroutine holds its own copies.
        tasks.spawn([=] {
            return claim_certification_review(database, client, toasts, certifications, claiming,
                                              selected_certification, certification_id);
        });
    });
    return ui::use_context_provider<CertificationClaims>([&] {
        return CertificationClaims{claiming, claim, list_loading};
    });
}

} // namespace storvane::admin_workspace
