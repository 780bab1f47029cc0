#pragma once

#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/SynchronizationError.h"
#include "http/Client.h"
#include "messaging/ServiceSettings.h"

namespace storvane::messaging {

// A workspace's handle on the service for one session: it sends commands
// into conversations and runs synchronisation passes, one at a time. Copies
// share one client; safe to use from any thread and any number of
// coroutines at once.
class MessageClient {
  public:
    std::string const& session_token() const;
    ServiceSettings const& settings() const;
    // The executor of the I/O threads on which requests and passes run.
    boost::asio::any_io_executor const& io() const;
    // Every request of the client goes through it.
    http::Client const& http() const;

  private:
    struct Shared;
    friend http::Result<MessageClient> build_message_client(std::string, database::Database,
                                                            database::ProjectionEvents, ServiceSettings,
                                                            boost::asio::any_io_executor,
                                                            std::shared_ptr<void>);
    friend boost::asio::awaitable<database::SyncStatus> trigger_sync(MessageClient client);

    explicit MessageClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    static boost::asio::awaitable<database::SyncStatus> locked_pass(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

// Builds the client for `session_token`. Requests and passes run on `io`
// (a multi-threaded I/O context), database work on the database's workers.
// `owner_lease` is kept until the last copy of the client, and the last pass
// or server holding one, is gone: its owner learns so when it is released.
// Fails only when TLS cannot be set up on this machine (no usable
// certificate store), with "message HTTP client configuration must be
// valid" before the reason.
http::Result<MessageClient> build_message_client(std::string session_token, database::Database database,
                                                 database::ProjectionEvents events, ServiceSettings settings,
                                                 boost::asio::any_io_executor io,
                                                 std::shared_ptr<void> owner_lease = {});

// Runs one synchronisation pass once every pass asked for earlier on this
// client has ended (first come, first served), and gives its result: a
// caller that arrives during a pass does not share it but runs a pass of
// its own afterwards. Cancelling the awaiting coroutine while it waits gives
// up its turn; while the pass runs, stops the pass where it stands (an
// open page transaction rolls back). The caller resumes on its own
// executor; the pass itself runs on the I/O threads.
boost::asio::awaitable<database::SyncStatus> trigger_sync(MessageClient client);

} // namespace storvane::messaging
