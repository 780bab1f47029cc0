// Reading one synchronisation page into typed values, beside nlohmann::json
// parsing the same bytes into its untyped DOM, in the same run.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "common/SyncPage.h"
#include "domain/Payloads.h"
#include "json/Json.h"

namespace {

std::string const& page() {
    static std::string const text = storvane::bench::sync_page();
    return text;
}

// The same page with every content's "data" before its "type", which holds
// each payload as a tree before reading it.
std::string const& data_first_page() {
    static std::string const text = [] {
        auto tree = *storvane::json::parse_value(page());
        for (auto& item : tree.as_object()[0].second.as_array()) {
            for (auto& [key, value] : item.as_object()) {
                if (key != "content" || value.as_object().size() < 2) continue;
                std::swap(value.as_object()[0], value.as_object()[1]);
            }
        }
        std::string out;
        storvane::json::write_value(out, tree);
        return out;
    }();
    return text;
}

void typed(benchmark::State& state, std::string const& text) {
    for (auto _ : state) {
        auto read = storvane::domain::parse_message_sync_response(text);
        if (!read || read->items.size() != 500) state.SkipWithError("the page did not read");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_TypedSyncPage(benchmark::State& state) {
    typed(state, page());
}
void BM_TypedSyncPageDataFirst(benchmark::State& state) {
    typed(state, data_first_page());
}

void BM_NlohmannDom(benchmark::State& state) {
    std::string const& text = page();
    for (auto _ : state) {
        auto dom = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_TypedSyncPage);
BENCHMARK(BM_TypedSyncPageDataFirst);
BENCHMARK(BM_NlohmannDom);
