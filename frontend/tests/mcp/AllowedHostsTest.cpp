/*
 * Checks the two predicates that decide from a request's Host and Origin values whether it names
 * this machine. Both tests walk a table of inputs with the expected verdict and print the input
 * that fails. The origin check takes an optional, so an absent header and an empty one are
 * different cases.
 */
#include "mcp/AllowedHosts.h"

#include <gtest/gtest.h>

using namespace storvane::mcp;

TEST(AllowedHostsTest, OnlyTheLoopbackNamesPassWithAnyPort) {
    struct Case {
        std::string_view host;
        bool allowed;
    };
    // Letter case does not matter and the port may be left out, but a colon must be followed by a
    // number that fits a port: "localhost:" and "localhost:99999" both fail. An IPv6 address needs
    // both its brackets.
    Case const cases[] = {
        {"localhost", true},
        {"127.0.0.1", true},
        {"[::1]", true},
        {"localhost:17876", true},
        {"127.0.0.1:17876", true},
        {"[::1]:17876", true},
        {"LocalHost:17876", true},
        {"[::1]:8080", true},
        {"", false},
        {"evil.example", false},
        {"evil.example:17876", false},
        {"192.168.1.20:17876", false},
        {"0.0.0.0:17876", false},
        {"127.0.0.2:17876", false},
        {"localhost.:17876", false},
        {"localhost.evil.example", false},
        {"::1", false},
        {"[::1", false},
        {"[::2]:17876", false},
        {"localhost:", false},
        {"localhost:port", false},
        {"localhost:99999", false},
        {"localhost:17876:1", false},
        {"user@localhost", false},
        {" localhost", false},
    };
    for (auto const& each : cases)
        EXPECT_EQ(is_allowed_host(each.host), each.allowed) << '"' << each.host << '"';
}

TEST(AllowedHostsTest, AnOriginMustBeALocalWebOriginWhenItIsThere) {
    struct Case {
        std::optional<std::string_view> origin;
        bool allowed;
    };
    // An absent Origin passes while an empty one fails. Nothing may follow the port, so "/mcp"
    // after it is refused.
    Case const cases[] = {
        {std::nullopt, true},
        {"http://localhost:17876", true},
        {"http://127.0.0.1", true},
        {"HTTPS://[::1]:443", true},
        {"null", false},
        {"", false},
        {"https://evil.example", false},
        {"http://localhost.evil.example", false},
        {"http://localhost:17876/mcp", false},
        {"file://", false},
        {"chrome-extension://abcdef", false},
        {"ws://localhost", false},
    };
    for (auto const& each : cases)
        EXPECT_EQ(is_allowed_origin(each.origin), each.allowed) << (each.origin ? *each.origin : "(none)");
}
