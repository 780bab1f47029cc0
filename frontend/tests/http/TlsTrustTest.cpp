// This program trusts the test service's own certificate through OpenSSL's
// SSL_CERT_FILE, which takes the place of the system's store file; so it
// can show that a trusted server is accepted under the name its certificate
// carries and refused under any other. The variable must be set before the
// process's TLS context exists, hence a program of its own.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "http/Client.h"
#include "support/AsyncRunner.h"
#include "support/TestService.h"
#include "websocket/Connection.h"

using namespace storvane;
using namespace storvane::http;
using namespace std::chrono_literals;

TEST(HttpTlsTrusted, AcceptsTheCertificatesNameAndRefusesAnyOther) {
    auto service = test_support::TestService::start({"token", true});
    ASSERT_TRUE(service) << service.error();
    auto const store =
        std::filesystem::temp_directory_path() / ("storvane-trust-" + std::to_string(::getpid()) + ".pem");
    std::ofstream(store) << (*service)->certificate_pem();
    ::setenv("SSL_CERT_FILE", store.c_str(), 1);

    test_support::AsyncRunner runner;
    auto client = Client::create(runner.io(), Timeouts::whole_request(10s));
    ASSERT_TRUE(client) << client.error().message;
    auto const port = std::to_string((*service)->port());

    auto trusted = runner.run(
        client->send(Request{Method::get, "https://localhost:" + port + "/api/v3/auth/session", "token"}));
    ASSERT_TRUE(trusted) << trusted.error().message;
    EXPECT_EQ(trusted->status, 204u);

    auto by_address = runner.run(
        client->send(Request{Method::get, "https://127.0.0.1:" + port + "/api/v3/auth/session", "token"}));
    ASSERT_FALSE(by_address) << "the certificate names localhost, not 127.0.0.1";
    EXPECT_EQ(by_address.error().kind, ErrorKind::tls);
    EXPECT_NE(by_address.error().message.find("mismatch"), std::string::npos) << by_address.error().message;

    auto socket = runner.run(
        websocket::connect(runner.io(), "wss://127.0.0.1:" + port + "/api/v3/inbox-events", "token"));
    ASSERT_FALSE(socket);
    EXPECT_EQ(socket.error().kind, ErrorKind::tls);
    EXPECT_NE(socket.error().message.find("mismatch"), std::string::npos) << socket.error().message;

    std::filesystem::remove(store);
}
