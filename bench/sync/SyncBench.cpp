// Synchronises 20,000 messages (40 pages of 500) from the loopback service
// into a new database file, end to end: HTTP, parsing, storing, projecting,
// the category fetches and the member profiles. Each iteration also writes
// the same messages into another new file with nothing projected, the
// store-only floor of the projector benchmark, so that both meet the same
// load of a shared machine.
// Goal: the synchronisation at least half as fast as the floor
// (sync_to_floor >= 0.5).

#include "common/InboxPages.h"
#include "database/LocalSchema.h"
#include "messaging/MessageClient.h"
#include "support/AsyncRunner.h"
#include "support/ScriptedInbox.h"
#include "support/TestService.h"

#include <benchmark/benchmark.h>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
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
// As many database workers as the program has.
constexpr std::size_t database_workers = 4;

// The service with the whole inbox, made once for every run, and the
// messages that the pass stores (not the category signals).
struct Inbox {
    std::unique_ptr<test_support::TestService> service;
    std::vector<bench::StoredMessage> stored;
    std::size_t bytes = 0;

    Inbox() {
        auto started = test_support::TestService::start({token, false});
        if (!started) throw std::runtime_error(started.error());
        service = std::move(*started);
        test_support::ScriptedInbox script(20240501);
        auto messages = script.next(inbox_size);
        for (auto const& message : messages) {
            bytes += message.size();
            auto visible = domain::parse_visible_message_column(message);
            if (!visible) throw std::runtime_error("the scripted inbox does not read");
            if (!std::holds_alternative<domain::message_content::ProductCategoriesChanged>(visible->content))
                stored.emplace_back(std::move(*visible));
        }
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

// A new file, prepared, in a folder of its own.
std::filesystem::path fresh_file() {
    std::string pattern = (std::filesystem::temp_directory_path() / "storvane-sync-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    auto const file = std::filesystem::path(pattern) / "stov-local.db";
    auto connection = sqlite::Connection::open(file);
    if (!connection || !database::prepare_local_schema(*connection)) throw std::runtime_error("no database");
    return file;
}

double store_only(Inbox const& served) {
    auto const file = fresh_file();
    double seconds = 0;
    {
        auto connection = sqlite::Connection::open(file);
        if (!connection) throw std::runtime_error(connection.error().message);
        seconds = bench::write_inbox_pages(*connection, served.stored, page_size, false);
    }
    std::filesystem::remove_all(file.parent_path());
    return seconds;
}

double synchronise(Inbox const& served, test_support::AsyncRunner& runner, boost::asio::thread_pool& workers) {
    messaging::ServiceSettings const settings{served.service->base_url(), served.service->inbox_events_url(),
                                              page_size, std::chrono::seconds(15), std::chrono::seconds(2)};
    auto const file = fresh_file();
    double seconds = 0;
    {
        auto database = database::Database::open(file, workers.get_executor());
        if (!database) throw std::runtime_error(database.error().message);
        auto client = messaging::build_message_client(token, *database, database::ProjectionEvents(), settings,
                                                      runner.io());
        if (!client) throw std::runtime_error(client.error().message);
        auto const start = std::chrono::steady_clock::now();
        auto const pass = runner.run(messaging::trigger_sync(*client));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!pass) throw std::runtime_error(pass.error().message + ": " + pass.error().cause);
    }
    std::filesystem::remove_all(file.parent_path());
    return seconds;
}

void BM_SyncInboxIntoNewFile(benchmark::State& state) {
    test_support::AsyncRunner runner(2);
    boost::asio::thread_pool workers(database_workers);
    double sync_seconds = 0, floor_seconds = 0;
    try {
        auto& served = inbox();
        for (auto _ : state) {
            auto const floor = store_only(served);
            auto const sync = synchronise(served, runner, workers);
            state.SetIterationTime(sync);
            floor_seconds += floor;
            sync_seconds += sync;
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto const iterations = static_cast<double>(state.iterations());
    auto const synchronised = iterations * inbox_size / sync_seconds;
    auto const stored = iterations * static_cast<double>(inbox().stored.size()) / floor_seconds;
    state.counters["sync_per_s"] = synchronised;
    state.counters["floor_per_s"] = stored;
    state.counters["sync_to_floor"] = synchronised / stored;
}
BENCHMARK(BM_SyncInboxIntoNewFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
