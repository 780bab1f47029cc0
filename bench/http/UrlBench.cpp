// Taking apart the URLs of a session's requests, and reading the proxy
// settings of as many processes; the count of URLs or settings is the
// argument.

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "http/Proxy.h"
#include "http/Url.h"

namespace {

using namespace storvane::http;

// The shapes the program sends: the service's endpoints with a cursor or an
// id, a local port, a WebSocket over IPv6, a name in capitals.
std::vector<std::string> request_urls(std::int64_t count) {
    std::vector<std::string> urls;
    urls.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        auto const n = std::to_string(i);
        switch (i % 5) {
        case 0:
            urls.push_back("https://api.storvane.example/api/v3/message-sync?after_inbox_id=" + n +
                           "&limit=500");
            break;
        case 1:
            urls.push_back("HTTP://Example.COM:8080/api/v3/users/" + n);
            break;
        case 2:
            urls.push_back("wss://host.example/api/v3/inbox-events");
            break;
        case 3:
            urls.push_back("ws://[fd00::" + n + "]:9000/x");
            break;
        default:
            urls.push_back("http://127.0.0.1:5000/api/v3/conversations/" + n + "/messages");
            break;
        }
    }
    return urls;
}

void BM_ParseUrl(benchmark::State& state) {
    auto const urls = request_urls(state.range(0));
    for (auto _ : state) {
        for (auto const& text : urls) {
            auto url = parse_url(text);
            if (!url) state.SkipWithError(url.error().message.c_str());
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseUrl)->RangeMultiplier(16)->Range(16, 16 << 8);

// Each process names an authenticated proxy for https, a bare one for http
// and a no_proxy list.
void BM_ProxySettings(benchmark::State& state) {
    std::vector<std::map<std::string, std::string, std::less<>>> settings;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        auto const n = std::to_string(i);
        settings.push_back({{"https_proxy", "http://user" + n + ":p%40ss@proxy" + n + ".corp:3128/"},
                            {"http_proxy", "proxy" + n + ".corp"},
                            {"no_proxy", "localhost, .example.com, [fd00::5]"}});
    }
    auto const target = *parse_url("https://api.storvane.example/api/v3");
    for (auto _ : state) {
        for (auto const& table : settings) {
            auto const configuration = ProxyConfiguration::from_environment(
                [&table](std::string_view name) -> std::optional<std::string> {
                    auto const found = table.find(name);
                    if (found == table.end()) return std::nullopt;
                    return found->second;
                });
            auto proxy = configuration.proxy_for(target);
            if (!proxy || !*proxy) state.SkipWithError("the proxy setting did not read");
            benchmark::DoNotOptimize(proxy);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProxySettings)->RangeMultiplier(16)->Range(16, 16 << 8);

} // namespace
