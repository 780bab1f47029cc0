/*
 * Moves the shell between pages and counts the moves in a counter that copies of the page share.
 */
#include "admin_workspace/AdminPage.h"

#include "ui/Hooks.h"

namespace storvane::admin_workspace {

void AdminPage::show(AdminTab to, std::optional<std::int64_t> review_id) const {
    // Compared before the signals are set; afterwards nothing would differ.
    if (tab.peek() != to || review.peek() != review_id) ++*changes;
    tab.set(to);
    review.set(review_id);
}

AdminPage use_admin_page() {
    return AdminPage{ui::use_signal(AdminTab::Certifications), ui::use_signal(std::optional<std::int64_t>()),
                     ui::use_once([] { return std::make_shared<std::uint64_t>(0); })};
}

} // namespace storvane::admin_workspace
