// Applying the service's mix of messages (--messages=N, 10,000 unless told)
// through the projector, one
// transaction per page of 500 as the synchronisation pass writes them,
// against the store-only floor measured in the same iteration: the same
// rows in synced_messages, nothing projected.
// Goals: at least 50,000 projected messages per second, and the floor at
// most 1.5 times as fast (floor_to_projection <= 1.5).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "ProjectedInbox.h"
#include "common/InboxPages.h"
#include "common/Sizes.h"

namespace {

using namespace storvane;

constexpr std::size_t page_size = 500;

std::vector<bench::StoredMessage> const& inbox() {
    static std::vector<bench::StoredMessage> const messages = [] {
        std::vector<bench::StoredMessage> stored;
        for (auto& message : bench::projected_inbox(bench::sizes().messages, page_size))
            stored.emplace_back(std::move(message));
        return stored;
    }();
    return messages;
}

// A file in `directory` of this process's own.
std::filesystem::path database_path(std::filesystem::path const& directory, char const* name) {
    return directory / ("storvane-projector-bench-" + std::to_string(::getpid()) + "-" + name + ".db");
}

void remove_database(std::filesystem::path const& path) {
    for (char const* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path.string() + suffix);
}

// Each iteration writes the inbox twice into new files, stored only and
// then projected, so that both meet the same load of a shared machine.
void BM_ProjectPages(benchmark::State& state, std::filesystem::path directory) {
    if (!std::filesystem::is_directory(directory)) {
        state.SkipWithError(("no folder " + directory.string()).c_str());
        return;
    }
    auto const floor_path = database_path(directory, "floor");
    auto const projected_path = database_path(directory, "projected");
    auto const write = [&](std::filesystem::path const& path, bool project) {
        auto connection = bench::open_account(path);
        return bench::write_inbox_pages(connection, inbox(), page_size, project);
    };
    double floor_seconds = 0, projection_seconds = 0;
    try {
        for (auto _ : state) {
            auto const floor = write(floor_path, false);
            auto const projection = write(projected_path, true);
            remove_database(floor_path);
            remove_database(projected_path);
            state.SetIterationTime(projection);
            floor_seconds += floor;
            projection_seconds += projection;
        }
    } catch (std::exception const& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto const messages = static_cast<double>(state.iterations() * bench::sizes().messages);
    state.counters["projected_per_s"] = messages / projection_seconds;
    state.counters["floor_per_s"] = messages / floor_seconds;
    state.counters["floor_to_projection"] = projection_seconds / floor_seconds;
}

// On the disk of the temporary folder, where checkpoints wait for the disk;
// and in memory (/dev/shm), which shows the cost of the work alone.
BENCHMARK_CAPTURE(BM_ProjectPages, disk, std::filesystem::temp_directory_path())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProjectPages, memory, std::filesystem::path("/dev/shm"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return storvane::bench::run_benchmarks(argc, argv, {.messages = 10'000, .conversations = 1'000});
}
