// A page loader's read while a synchronisation pass writes: the conversation
// list of an account with --conversations=N conversations (1,000 unless
// told), read again and again through the database's workers, as a page
// reloads it, while a pass writes the --messages=N messages (20,000 unless
// told) of the loopback service's inbox into the same file.
// Goal: the longest read below 20 ms (longest_read_ms < 20), printed with
// the median.

#include "common/ServedInbox.h"
#include "common/Sizes.h"
#include "common/TempDatabase.h"
#include "database/ConversationQueries.h"
#include "messaging/MessageClient.h"
#include "support/AsyncRunner.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace storvane;

namespace {

constexpr std::int64_t page_size = 500;
// As many database workers as the program has.
constexpr std::size_t database_workers = 4;

bench::ServedInbox& inbox() {
    static bench::ServedInbox made(bench::sizes().messages);
    return made;
}

// The account's conversations before the pass: those of one store, beside
// the ones that the inbox brings.
void add_conversations(std::filesystem::path const& file) {
    auto connection = sqlite::Connection::open(file);
    if (!connection) throw std::runtime_error(connection.error().message);
    auto transaction = sqlite::Transaction::begin_immediate(*connection);
    if (!transaction) throw std::runtime_error(transaction.error().message);
    auto const context = domain::conversation_context_to_json(domain::ConversationContext{});
    auto const conversation_count = static_cast<std::int64_t>(bench::sizes().conversations);
    for (std::int64_t k = 0; k < conversation_count; ++k) {
        auto const id = 5'000'000 + k;
        auto subject =
            domain::conversation_subject_to_json(domain::conversation_subject::StoreOrders{7'000 + k});
        auto added =
            connection->execute("INSERT INTO conversation_projection (conversation_id, subject_json, "
                                "context_json) VALUES (?1, ?2, ?3)",
                                id, subject, context);
        if (!added) throw std::runtime_error(added.error().message);
    }
    if (auto committed = transaction->commit(); !committed)
        throw std::runtime_error(committed.error().message);
}

struct Reads {
    std::vector<double> milliseconds;
    std::size_t conversations = 0;
};

// Reads the list until the pass has ended, and once more after it.
boost::asio::awaitable<Reads> read_while(database::Database database, std::atomic<bool> const& pass_ended) {
    Reads reads;
    for (bool last = false; !last;) {
        last = pass_ended.load();
        auto const start = std::chrono::steady_clock::now();
        auto list = co_await database.run(&database::load_conversation_summaries);
        reads.milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!list) throw std::runtime_error(list.error().message);
        reads.conversations = list->size();
    }
    co_return reads;
}

void BM_ReadConversationListDuringSync(benchmark::State& state) {
    test_support::AsyncRunner runner(2);
    boost::asio::thread_pool workers(database_workers);
    std::vector<double> all;
    std::size_t conversations = 0;
    try {
        auto& served = inbox();
        messaging::ServiceSettings const settings{served.service().base_url(),
                                                  served.service().inbox_events_url(), page_size,
                                                  std::chrono::seconds(15), std::chrono::seconds(2)};
        for (auto _ : state) {
            bench::TempDatabase file;
            add_conversations(file.file());
            auto database = database::Database::open(file.file(), workers.get_executor());
            if (!database) throw std::runtime_error(database.error().message);
            auto client = messaging::build_message_client(
                bench::ServedInbox::token, *database, database::ProjectionEvents(), settings, runner.io());
            if (!client) throw std::runtime_error(client.error().message);

            std::atomic<bool> pass_ended{false};
            std::optional<database::SyncStatus> pass;
            boost::asio::co_spawn(runner.io(), messaging::trigger_sync(*client),
                                  [&](std::exception_ptr, database::SyncStatus status) {
                                      pass = std::move(status);
                                      pass_ended = true;
                                  });
            auto reads = runner.run(read_while(*database, pass_ended));
            if (!pass || !*pass)
                throw std::runtime_error(pass ? (*pass).error().message : "the pass did not end");
            all.insert(all.end(), reads.milliseconds.begin(), reads.milliseconds.end());
            conversations = reads.conversations;
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    std::ranges::sort(all);
    state.counters["reads"] = static_cast<double>(all.size());
    state.counters["conversations"] = static_cast<double>(conversations);
    state.counters["median_read_ms"] = all[all.size() / 2];
    state.counters["longest_read_ms"] = all.back();
}
BENCHMARK(BM_ReadConversationListDuringSync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks(argc, argv, {.messages = 20'000, .conversations = 1'000});
}
