#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/SynchronizationError.h"
#include "http/Client.h"

namespace storvane::database {

// The service end of a synchronisation pass.
struct SyncService {
    // Bounds every request of the pass by its whole-request time-out.
    http::Client http;
    // The service's base URL, ending in "/api/v3" (no slash after it).
    std::string base_url;
    // Sent as the bearer token of the inbox and category requests; the
    // member-profile requests go without it.
    std::string session_token;
    // The most messages asked for per inbox page.
    std::int64_t page_size = 0;
};

// One synchronisation pass: pulls the inbox after the stored cursor page by
// page, stores each message once and projects each newly stored one, all of
// a page in one transaction together with the categories it made stale and
// the new cursor; publishes each committed page's topics; then fills the
// member profiles that are still missing.
//
// A failure keeps every page committed before it, so the next pass resumes
// at the failed page. Cancelling the awaiting coroutine stops the pass at
// its current step; an open page transaction is rolled back and nothing of
// that page is published.
//
// Passes over one database must not overlap: the caller serialises them.
boost::asio::awaitable<SyncStatus> synchronize_user_data(Database database, ProjectionEvents events,
                                                         SyncService service);

} // namespace storvane::database
