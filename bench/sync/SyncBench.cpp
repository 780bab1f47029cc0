// Synchronises 20,000 messages (40 pages of 500) from the loopback service
// into a new database file, end to end: HTTP, parsing, storing, projecting,
// the category fetches and the member profiles. Each iteration also writes
// the same messages into another new file with nothing projected, the
// store-only floor of the projector benchmark, so that both meet the same
// load of a shared machine.
// Goal: the synchronisation at least half as fast as the floor
// (sync_to_floor >= 0.5).

#include "common/ServedInbox.h"
#include "common/TempDatabase.h"
#include "database/LocalSchema.h"
#include "messaging/MessageClient.h"
#include "support/AsyncRunner.h"

#include <benchmark/benchmark.h>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <stdexcept>

using namespace storvane;

namespace {

constexpr std::int64_t page_size = 500;
// As many database workers as the program has.
constexpr std::size_t database_workers = 4;

bench::ServedInbox& inbox() {
    static bench::ServedInbox made;
    return made;
}

double store_only(bench::ServedInbox const& served) {
    bench::TempDatabase file;
    auto connection = sqlite::Connection::open(file.file());
    if (!connection) throw std::runtime_error(connection.error().message);
    return bench::write_inbox_pages(*connection, served.stored(), page_size, false);
}

double synchronise(bench::ServedInbox const& served, test_support::AsyncRunner& runner,
                   boost::asio::thread_pool& workers) {
    messaging::ServiceSettings const settings{served.service().base_url(), served.service().inbox_events_url(),
                                              page_size, std::chrono::seconds(15), std::chrono::seconds(2)};
    bench::TempDatabase file;
    auto database = database::Database::open(file.file(), workers.get_executor());
    if (!database) throw std::runtime_error(database.error().message);
    auto client = messaging::build_message_client(bench::ServedInbox::token, *database, database::ProjectionEvents(),
                                                  settings, runner.io());
    if (!client) throw std::runtime_error(client.error().message);
    auto const start = std::chrono::steady_clock::now();
    auto const pass = runner.run(messaging::trigger_sync(*client));
    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!pass) throw std::runtime_error(pass.error().message + ": " + pass.error().cause);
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
    auto const synchronised = iterations * bench::ServedInbox::size / sync_seconds;
    auto const stored = iterations * static_cast<double>(inbox().stored().size()) / floor_seconds;
    state.counters["sync_per_s"] = synchronised;
    state.counters["floor_per_s"] = stored;
    state.counters["sync_to_floor"] = synchronised / stored;
}
BENCHMARK(BM_SyncInboxIntoNewFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
