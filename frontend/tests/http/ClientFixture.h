#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "http/Client.h"
#include "support/AsyncRunner.h"
#include "support/TestService.h"

namespace storvane::http::testing {

inline constexpr char const* token = "s3cret-token";

// A test service, the program's runtime in small, and a client whose
// whole-request deadline is long enough never to strike by accident.
class ClientFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = test_support::TestService::start({token, false});
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
    }

    Client client_with(Timeouts timeouts) {
        auto client = Client::create(runner.io(), timeouts);
        EXPECT_TRUE(client) << client.error().message;
        return std::move(*client);
    }

    Result<Response> send(Client const& client, Request request) {
        return runner.run(client.send(std::move(request)));
    }
    Result<Response> send(Request request) {
        return send(client_with(Timeouts::whole_request(std::chrono::seconds(10))), std::move(request));
    }

    Request get(std::string const& path) { return Request{Method::get, service->base_url() + path, token}; }

    test_support::AsyncRunner runner;
    std::unique_ptr<test_support::TestService> service;
};

// No failure may quote the token, whatever went wrong.
inline void expect_no_secret(Error const& error) {
    EXPECT_EQ(error.message.find(token), std::string::npos) << error.message;
    EXPECT_EQ(error.message.find("Bearer"), std::string::npos) << error.message;
}

} // namespace storvane::http::testing
