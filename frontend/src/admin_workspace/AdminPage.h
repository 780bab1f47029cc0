#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/Signal.h"

namespace storvane::admin_workspace {

enum class AdminTab : std::uint8_t { Certifications, ProductCategories, ContactInquiries };

// The page the shell's main area shows: a sidebar entry and, under the
// certifications entry, the open review. Every change of page goes through
// show(), which counts the changes, so that work started on one page (a
// claim) can tell whether the administrator has moved on before it answers.
struct AdminPage {
    ui::Signal<AdminTab> tab;
    ui::Signal<std::optional<std::int64_t>> review; // the certification id of the open review
    std::shared_ptr<std::uint64_t> changes;

    // Shows that page; counts a change when it is not the page shown.
    void show(AdminTab to, std::optional<std::int64_t> review_id = std::nullopt) const;
    // How many times the page has changed so far.
    std::uint64_t change_count() const { return *changes; }

    friend bool operator==(AdminPage const&, AdminPage const&) = default;
};

// The hook of the shell: the certifications entry, no review open.
AdminPage use_admin_page();

} // namespace storvane::admin_workspace
