#include "messaging/MessageClient.h"

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "async/Mutex.h"
#include "database/Synchronization.h"
#include "ui/RunOn.h"

namespace storvane::messaging {

namespace net = boost::asio;

struct MessageClient::Shared {
    database::Database database;
    database::ProjectionEvents events;
    ServiceSettings settings;
    net::any_io_executor io;
    // The HTTP client, the base URL, the token and the page size of a pass.
    database::SyncService service;
    // Held for the whole of a pass; guards no data.
    async::Mutex sync_lock;
    // The owner's lease, released with the last share of the client.
    std::shared_ptr<void> owner_lease;
};

// Runs on a strand of the I/O context. The lock's waiting and the pass both
// report cancellation as values.
net::awaitable<database::SyncStatus> MessageClient::locked_pass(std::shared_ptr<Shared> shared) {
    co_await net::this_coro::throw_if_cancelled(false);
    auto turn = shared->sync_lock.lock();
    auto guard = co_await std::move(turn);
    if (!guard) co_return std::unexpected(database::SyncError::cancelled());
    auto pass = database::synchronize_user_data(shared->database, shared->events, shared->service);
    co_return co_await std::move(pass);
}

std::string const& MessageClient::session_token() const {
    return shared_->service.session_token;
}

ServiceSettings const& MessageClient::settings() const {
    return shared_->settings;
}

net::any_io_executor const& MessageClient::io() const {
    return shared_->io;
}

http::Client const& MessageClient::http() const {
    return shared_->service.http;
}

http::Result<MessageClient> build_message_client(std::string session_token, database::Database database,
                                                 database::ProjectionEvents events, ServiceSettings settings,
                                                 net::any_io_executor io, std::shared_ptr<void> owner_lease) {
    auto http =
        http::Client::create(io, http::Timeouts::whole_request(settings.request_timeout), settings.proxy);
    if (!http) {
        auto error = std::move(http.error());
        error.message = "message HTTP client configuration must be valid: " + error.message;
        return std::unexpected(std::move(error));
    }
    database::SyncService service{std::move(*http), settings.base_url, std::move(session_token),
                                  settings.page_size};
    auto shared = std::make_shared<MessageClient::Shared>(
        std::move(database), std::move(events), std::move(settings), std::move(io), std::move(service));
    shared->owner_lease = std::move(owner_lease);
    return MessageClient(std::move(shared));
}

net::awaitable<database::SyncStatus> trigger_sync(MessageClient client) {
    // The pass holds its own share of the client: it may outlive the caller.
    auto pass = MessageClient::locked_pass(client.shared_);
    auto const strand = net::make_strand(client.shared_->io);
    auto running = ui::run_on(strand, std::move(pass));
    co_return co_await std::move(running);
}

} // namespace storvane::messaging
