#pragma once

#include <cstdint>
#include <vector>

#include "admin_workspace/AdminContexts.h"
#include "admin_workspace/CertificationList.h"
#include "ui/Callback.h"
#include "ui/Signal.h"

namespace storvane::admin_workspace {

// What the certification rows take from the shell: the claims in flight and
// the way to start one, and whether the list is being reloaded (the rows
// stay on screen meanwhile, their actions disabled).
//
// A claim is a task of the shell, not of its row: a reload, another filter
// or another tab may replace the rows while the service has the claim, and
// the claim must still open the review and reload the list.
struct CertificationClaims {
    ui::Signal<std::vector<std::int64_t>> claiming; // certification ids whose claim runs
    ui::Callback<void(std::int64_t)> claim;         // starts the claim of that certification
    ui::Signal<bool> list_loading;
    friend bool operator==(CertificationClaims const&, CertificationClaims const&) = default;
};

// The hook of the shell: provides CertificationClaims as a context to the
// rows below. A claim posts into the administrator's account conversation,
// opens the review once the service accepted it (`selected_certification`)
// if the page has not changed since the claim started, toasts a failure, and
// in every case sends `Refresh` to `certifications`.
// A certification already being claimed is not claimed twice.
CertificationClaims use_certification_claims(ui::Coroutine<AdminCertificationAction> certifications,
                                             CertificationSelection selected_certification,
                                             ui::Signal<bool> list_loading);

} // namespace storvane::admin_workspace
