// Synchronises 20,000 messages (40 pages of 500) from the loopback service
// into a new database file, end to end: HTTP, parsing, storing, projecting,
// the category fetches and the member profiles. Reports messages per second.

#include "database/LocalSchema.h"
#include "messaging/MessageClient.h"
#include "support/AsyncRunner.h"
#include "support/ScriptedInbox.h"
#include "support/TestService.h"

#include <benchmark/benchmark.h>
#include <boost/asio/thread_pool.hpp>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace storvane;

namespace {

constexpr std::size_t inbox_size = 20'000;
constexpr std::int64_t page_size = 500;
constexpr char const* token = "bench-token";

// The service with the whole inbox, made once for every run.
struct Inbox {
    std::unique_ptr<test_support::TestService> service;
    std::size_t bytes = 0;

    Inbox() {
        auto started = test_support::TestService::start({token, false});
        if (!started) throw std::runtime_error(started.error());
        service = std::move(*started);
        test_support::ScriptedInbox script(20240501);
        auto messages = script.next(inbox_size);
        for (auto const& message : messages)
            bytes += message.size();
        for (auto const& category : script.categories())
            (void)service->add_category(category);
        for (auto const& [id, profile] : script.profiles())
            service->set_profile(id, profile);
        if (!service->add_messages(std::move(messages))) throw std::runtime_error("the inbox was refused");
    }
};

Inbox& inbox() {
    static Inbox made;
    return made;
}

std::filesystem::path fresh_file() {
    std::string pattern = (std::filesystem::temp_directory_path() / "storvane-sync-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    return std::filesystem::path(pattern) / "stov-local.db";
}

void BM_SyncInboxIntoNewFile(benchmark::State& state) {
    auto& served = inbox();
    test_support::AsyncRunner runner(2);
    boost::asio::thread_pool workers(2);
    messaging::ServiceSettings const settings{served.service->base_url(), served.service->inbox_events_url(),
                                              page_size, std::chrono::seconds(15), std::chrono::seconds(2)};
    for (auto _ : state) {
        state.PauseTiming();
        auto const file = fresh_file();
        {
            auto connection = sqlite::Connection::open(file);
            if (!connection || !database::prepare_local_schema(*connection)) throw std::runtime_error("no database");
        }
        auto database = database::Database::open(file, workers.get_executor());
        if (!database) throw std::runtime_error(database.error().message);
        auto client = messaging::build_message_client(token, *database, database::ProjectionEvents(), settings,
                                                      runner.io());
        if (!client) throw std::runtime_error(client.error().message);
        state.ResumeTiming();

        auto const pass = runner.run(messaging::trigger_sync(*client));

        state.PauseTiming();
        if (!pass) state.SkipWithError((pass.error().message + ": " + pass.error().cause).c_str());
        std::filesystem::remove_all(file.parent_path());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inbox_size));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(served.bytes));
}
BENCHMARK(BM_SyncInboxIntoNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
