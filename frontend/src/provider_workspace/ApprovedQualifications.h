#pragma once

#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/StoreError.h"
#include "domain/ProviderQualification.h"
#include "provider_workspace/ProviderContexts.h"
#include "sqlite/Connection.h"
#include "toast/ToastSink.h"

namespace storvane::provider_workspace {

// The qualifications the provider holds: for each certification
// conversation, in list order, that holds an approval, the qualification of
// its first application message (wherever the approval stands), each equal
// qualification once. One read that fails fails the whole list.
database::StoreResult<std::vector<domain::ProviderQualification>>
load_approved_qualifications(sqlite::Connection& connection);

// Keeps `context.approved_qualifications` in step: reads the list, writes it
// whole on success, or toasts "Unable to load approved qualifications: " and
// the error and keeps the previous list; again after every accepted change.
boost::asio::awaitable<void> run_approved_qualifications_loader(CertificationApplicationsContext context,
                                                                database::Database database,
                                                                std::shared_ptr<toast::ToastSink> toasts,
                                                                database::ProjectionChangeReceiver changes);

// The shell's hook: starts the loader as a task of the shell, subscribed to
// the conversations topic only.
void use_approved_qualifications_loader(CertificationApplicationsContext const& context);

} // namespace storvane::provider_workspace
