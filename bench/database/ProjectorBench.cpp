// Applying the service's mix of messages through the projector, one
// transaction per page of 500 as the synchronisation pass writes them,
// beside a baseline that only stores the same rows in synced_messages.
// Goal: at least 50,000 projected messages per second.

#include "ProjectedInbox.h"
#include "database/Projector.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace storvane;

constexpr std::size_t message_count = 10'000;
constexpr std::size_t page_size = 500;

struct StoredMessage {
    domain::VisibleMessage message;
    std::string id;
    std::string json;
};

std::vector<StoredMessage> const& inbox() {
    static std::vector<StoredMessage> const messages = [] {
        std::vector<StoredMessage> stored;
        for (auto& message : bench::projected_inbox(message_count, page_size)) {
            std::string json;
            domain::write_visible_message(json, message);
            auto id = message.id.to_string();
            stored.push_back({std::move(message), std::move(id), std::move(json)});
        }
        return stored;
    }();
    return messages;
}

// A file in `directory` of this process's own.
std::filesystem::path database_path(std::filesystem::path const& directory) {
    return directory / ("storvane-projector-bench-" + std::to_string(::getpid()) + ".db");
}

// Writes the inbox page by page; with `project`, applies every newly stored
// message as well. The time of the pages alone, in seconds.
double write_inbox(benchmark::State& state, sqlite::Connection& connection, bool project) {
    auto const& messages = inbox();
    auto const start = std::chrono::steady_clock::now();
    for (std::size_t first = 0; first < messages.size(); first += page_size) {
        auto page = sqlite::Transaction::begin_immediate(connection);
        if (!page) {
            state.SkipWithError(page.error().message.c_str());
            return 0;
        }
        database::ProjectionTopicSet topics;
        for (std::size_t k = first; k < std::min(first + page_size, messages.size()); ++k) {
            auto const& stored = messages[k];
            auto inserted = connection.execute("INSERT OR IGNORE INTO synced_messages (inbox_id, message_id, "
                                               "message_json) VALUES (?1, ?2, ?3)",
                                               stored.message.inbox_id, stored.id, stored.json);
            if (!inserted) {
                state.SkipWithError(inserted.error().message.c_str());
                return 0;
            }
            if (!project || *inserted == 0) continue;
            if (auto applied = database::apply_message_to_projections(connection, stored.message, topics);
                !applied) {
                state.SkipWithError(
                    ("message " + std::to_string(k) + ": " + applied.error().message).c_str());
                return 0;
            }
        }
        if (auto committed = page->commit(); !committed) {
            state.SkipWithError(committed.error().message.c_str());
            return 0;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, std::filesystem::path const& directory, bool project) {
    if (!std::filesystem::is_directory(directory)) {
        state.SkipWithError(("no folder " + directory.string()).c_str());
        return;
    }
    auto const path = database_path(directory);
    for (auto _ : state) {
        auto connection = bench::open_account(path);
        state.SetIterationTime(write_inbox(state, connection, project));
    }
    std::filesystem::remove(path);
    state.counters["messages_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * message_count), benchmark::Counter::kIsRate);
}

void BM_StoreOnly(benchmark::State& state, std::filesystem::path directory) {
    run(state, directory, false);
}
void BM_StoreAndProject(benchmark::State& state, std::filesystem::path directory) {
    run(state, directory, true);
}

// On the disk of the temporary folder, where each commit waits for the
// disk; and in memory (/dev/shm), which shows the cost of the work alone.
BENCHMARK_CAPTURE(BM_StoreOnly, disk, std::filesystem::temp_directory_path())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreAndProject, disk, std::filesystem::temp_directory_path())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreOnly, memory, std::filesystem::path("/dev/shm"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreAndProject, memory, std::filesystem::path("/dev/shm"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
