#include "http/Url.h"

#include <gtest/gtest.h>

using namespace storvane::http;

TEST(Url, TakesApartWhatRequestsNeed) {
    struct Case {
        char const* text;
        char const* scheme;
        char const* host;
        unsigned port;
        char const* target;
        char const* host_header;
    };
    Case const cases[] = {
        {"https://api.storvane.example/api/v3", "https", "api.storvane.example", 443, "/api/v3",
         "api.storvane.example"},
        {"HTTP://Example.COM:8080", "http", "example.com", 8080, "/", "example.com:8080"},
        {"http://127.0.0.1:5000/api/v3/message-sync?after_inbox_id=0&limit=500", "http", "127.0.0.1", 5000,
         "/api/v3/message-sync?after_inbox_id=0&limit=500", "127.0.0.1:5000"},
        {"wss://host.example/api/v3/inbox-events", "wss", "host.example", 443, "/api/v3/inbox-events",
         "host.example"},
        {"ws://[::1]:9000/x", "ws", "::1", 9000, "/x", "[::1]:9000"},
        {"http://host?q=1", "http", "host", 80, "/?q=1", "host"},
        {"https://host:443/a", "https", "host", 443, "/a", "host"},
    };
    for (auto const& c : cases) {
        auto url = parse_url(c.text);
        ASSERT_TRUE(url) << c.text << ": " << url.error().message;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->target, c.target) << c.text;
        EXPECT_EQ(url->host_header(), c.host_header) << c.text;
    }
}

TEST(Url, RefusesWhatCannotBeSentSafely) {
    char const* const refused[] = {
        "api.storvane.example/api/v3",     // no scheme
        "ftp://host/file",                 // scheme
        "https://",                        // no host
        "https://user:secret@host/",       // credentials in the URL
        "https://host:0/",                 // port
        "https://host:65536/",             // port
        "https://host:12ab/",              // port
        "https://[::1/",                   // bracket
        "https://[::1]x/",                 // text after the address
        "https://host:8080:9/",            // port
        "https://host:+80/",               // port
        "https://ho st/",                  // host
        "https://host/a b",                // a blank would split the request line
        "https://host/a\r\nX-Injected: 1", // header injection
        "https://host/page#part",          // fragment
    };
    for (auto const* text : refused) {
        auto url = parse_url(text);
        ASSERT_FALSE(url) << text;
        EXPECT_EQ(url.error().kind, ErrorKind::invalid_request) << text;
    }
}
