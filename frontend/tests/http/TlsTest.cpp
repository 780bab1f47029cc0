#include <gtest/gtest.h>

#include "http/Client.h"
#include "support/AsyncRunner.h"
#include "support/TestService.h"

using namespace storvane;
using namespace storvane::http;
using namespace std::chrono_literals;

// The TLS test service presents a self-signed certificate for localhost and
// 127.0.0.1: a verifying client must refuse it whichever name it uses.
TEST(HttpTls, SelfSignedServerIsRefusedByVerification) {
    auto service = test_support::TestService::start({"token", true});
    ASSERT_TRUE(service) << service.error();
    test_support::AsyncRunner runner;
    auto client = Client::create(runner.io(), Timeouts::whole_request(10s));
    ASSERT_TRUE(client) << client.error().message;

    auto const port = std::to_string((*service)->port());
    for (auto const& url : {"https://127.0.0.1:" + port + "/api/v3/auth/session",
                            "https://localhost:" + port + "/api/v3/auth/session"}) {
        auto response = runner.run(client->send(Request{Method::get, url, "token"}));
        ASSERT_FALSE(response) << url;
        EXPECT_EQ(response.error().kind, ErrorKind::tls) << response.error().message;
        EXPECT_NE(response.error().message.find("certificate verify failed"), std::string::npos)
            << response.error().message;
    }
    EXPECT_TRUE((*service)->requests().empty()) << "nothing was sent over the unverified connection";
}
