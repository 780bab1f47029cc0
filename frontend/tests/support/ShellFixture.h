#pragma once

// What the session task and the root component need around them in tests:
// the program's runtime in small (I/O threads, database workers), a fresh
// local database with the current layout, the change registry, the
// loopback service with one account per role, and a per-user key folder of
// the test's own.

#include <memory>
#include <string>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "auth/SessionTask.h"
#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/ProjectionEvents.h"
#include "support/AsyncRunner.h"
#include "support/Expected.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"
#include "support/TempDirectory.h"
#include "support/TestService.h"

namespace storvane::testing {

inline constexpr char const* session_token = "session-t0ken-of-the-service";
inline constexpr char const* account_password = "correct horse battery";

class ShellFixture : public ::testing::Test {
  protected:
    ~ShellFixture() override {
        runner.stop();
        workers.join();
    }

    void SetUp() override {
        auto started = test_support::TestService::start({session_token, false});
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        for (auto const* role : {"merchant", "provider", "supplier", "admin"})
            service->add_account(std::string(role) + "@example.com", account_password, role);
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(database::prepare_local_schema(connection));
        database.emplace(ok(database::Database::open(database_file, workers.get_executor())));
    }

    auth::SessionSettings session_settings() const {
        return {{service->base_url(), runner.io(), http::Timeouts::none()}, auth::TokenVault(key_file)};
    }

    // A session as a committed sign-in leaves it.
    void store_session(std::string const& token, std::string const& role) {
        auto connection = ok(sqlite::Connection::open(database_file));
        auto sealed = ok(auth::TokenVault(key_file).seal(token));
        ok(connection.execute(
            "INSERT INTO local_session (slot, token, expires_at, role) VALUES (1, ?1, ?2, ?3)",
            std::string_view(sealed), std::string_view("2030-01-01T00:00:00+00:00"), std::string_view(role)));
    }

    std::int64_t count(std::string const& sql) const { return sql_count(database_file, sql); }

    TempDirectory directory;
    std::filesystem::path database_file = directory.file("stov-local.db");
    std::filesystem::path key_file = directory.path() / "data" / "storvane" / "session.key";
    // The runner outlives the workers: the I/O threads stop first, then the
    // workers, whose last jobs post their endings to the I/O context.
    mutable test_support::AsyncRunner runner;
    boost::asio::thread_pool workers{2};
    std::unique_ptr<test_support::TestService> service;
    std::optional<database::Database> database;
    database::ProjectionEvents events;
};

} // namespace storvane::testing
