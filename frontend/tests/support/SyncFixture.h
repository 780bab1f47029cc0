#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/ProjectionEvents.h"
#include "database/Synchronization.h"
#include "messaging/ServiceSettings.h"
#include "support/AsyncRunner.h"
#include "support/Expected.h"
#include "support/ScriptedInbox.h"
#include "support/TempDirectory.h"
#include "support/TestService.h"

namespace storvane::testing {

inline constexpr char const* sync_token = "sync-s3cret";

// A loopback port where nothing listens: bound, then closed again.
inline std::uint16_t closed_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    auto const port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

// The program's runtime in small (I/O threads, database workers, a caller
// thread), a loopback service and a fresh local database file with the
// current layout.
class SyncFixture : public ::testing::Test {
  protected:
    // The I/O threads stop first, then the workers, whose last jobs post
    // their endings to the I/O context, still there until the runner goes.
    ~SyncFixture() override {
        runner.stop();
        workers.join();
    }

    void SetUp() override {
        auto started = test_support::TestService::start({sync_token, false});
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(database::prepare_local_schema(connection));
    }

    messaging::ServiceSettings settings() const {
        return {service->base_url(), service->inbox_events_url(), page_size, request_timeout,
                reconnect_delay};
    }

    database::SyncService sync_service() const {
        auto client = ok(http::Client::create(runner.io(), http::Timeouts::whole_request(request_timeout)));
        return {std::move(client), service->base_url(), sync_token, page_size};
    }

    database::SyncStatus sync() {
        auto pass = database::synchronize_user_data(database, events, sync_service());
        return runner.run(std::move(pass));
    }

    // Puts the script's next messages in the service's inbox, after the
    // categories and profiles they refer to.
    std::vector<std::string> serve(test_support::ScriptedInbox& script, std::size_t count) {
        auto messages = script.next(count);
        for (auto const& category : script.categories())
            EXPECT_TRUE(service->add_category(category));
        for (auto const& [id, profile] : script.profiles())
            service->set_profile(id, profile);
        EXPECT_TRUE(service->add_messages(messages));
        return messages;
    }

    // The topics a subscriber has been sent and not read yet, if any.
    std::optional<database::ProjectionTopicSet> pending_change(database::ProjectionChangeReceiver& receiver) {
        using namespace std::chrono_literals;
        return runner.run_cancelled_after(database::wait_for_projection_change(receiver), 100ms);
    }

    std::int64_t page_size = 500;
    std::chrono::steady_clock::duration request_timeout = std::chrono::seconds(10);
    std::chrono::steady_clock::duration reconnect_delay = std::chrono::milliseconds(100);

    mutable test_support::AsyncRunner runner;
    boost::asio::thread_pool workers{2};
    TempDirectory directory;
    std::filesystem::path database_file = directory.file("stov-local.db");
    database::Database database = ok(database::Database::open(database_file, workers.get_executor()));
    database::ProjectionEvents events;
    std::unique_ptr<test_support::TestService> service;
};

} // namespace storvane::testing
