// Parsing one synchronisation page into the JSON tree, against nlohmann::json
// on the same bytes in the same run.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "common/SyncPage.h"
#include "json/Value.h"

namespace {

std::string const& page() {
    static std::string const text = storvane::bench::sync_page();
    return text;
}

void parse_into_tree(benchmark::State& state) {
    std::string const& text = page();
    if (auto check = storvane::json::parse_value(text); !check) {
        state.SkipWithError(check.error().to_string().c_str());
        return;
    }
    for (auto _ : state) {
        auto value = storvane::json::parse_value(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["page_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(parse_into_tree);

void parse_into_nlohmann(benchmark::State& state) {
    std::string const& text = page();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parse_into_nlohmann);

} // namespace

BENCHMARK_MAIN();
