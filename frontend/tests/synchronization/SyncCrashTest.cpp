#include <chrono>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "support/ChildProcess.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;

namespace {

// A running sync_crash_child.
ChildProcess sync_child(std::string const& base_url, std::filesystem::path const& file,
                        std::int64_t page_size, std::optional<std::string> kill_point = std::nullopt) {
    std::vector<std::string> arguments{SYNC_CRASH_CHILD, base_url, sync_token, file.string(),
                                       std::to_string(page_size)};
    if (kill_point) arguments.push_back(*kill_point);
    return ChildProcess(std::move(arguments));
}

class SyncCrash : public SyncFixture {};

} // namespace

TEST_F(SyncCrash, KillingASyncingProcessAtRandomMomentsLosesNothing) {
    constexpr int rounds = 20;
    constexpr std::size_t messages_per_round = 100;
    page_size = 10;
    test_support::ScriptedInbox script(2024);
    auto const crashed = directory.file("crashed.db");

    // A random moment of a round: after the service has seen a random number
    // of the child's requests (none: while it starts), and a little more.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> requests_seen(0, 6);
    std::uniform_int_distribution<int> then(0, 8000);
    int killed_running = 0;
    for (int round = 0; round < rounds; ++round) {
        serve(script, messages_per_round);
        auto const before = service->request_count();
        auto const wanted = requests_seen(random);
        auto const wait = std::chrono::microseconds(then(random));
        auto child = sync_child(service->base_url(), crashed, page_size);
        while (service->request_count() < before + wanted && child.running())
            std::this_thread::sleep_for(200us);
        std::this_thread::sleep_for(wait);
        if (child.kill()) ++killed_running;
    }
    std::cout << killed_running << " of " << rounds << " kills struck a running pass\n";
    EXPECT_GE(killed_running, rounds * 3 / 4);

    ASSERT_EQ(sync_child(service->base_url(), crashed, page_size).wait(), 0);
    // The uninterrupted run, in this process.
    page_size = 500;
    ASSERT_TRUE(sync());
    EXPECT_EQ(sql_value(crashed, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sql_value(crashed, "SELECT last_inbox_id FROM message_sync_progress"),
              std::to_string(script.last_inbox_id()));
    EXPECT_EQ(dump_tables(crashed), dump_tables(database_file));
}

// The child completes its pass, then kills itself at a step of the
// checkpoint that copies the log into the file and empties it: before a
// page is written into the file, before the file is flushed, before the log
// is emptied. Every page the pass committed is still there afterwards, and
// the file is consistent, each time; the next child goes on from there.
TEST_F(SyncCrash, KillingTheProcessDuringACheckpointLosesNothingCommitted) {
    page_size = 10;
    test_support::ScriptedInbox script(2025);
    auto const crashed = directory.file("crashed.db");
    // A checkpoint after 100 messages writes some 30 to 45 pages into the
    // file, so that each point is reached.
    std::vector<std::string> const kill_points{"write:1",  "write:2", "write:5",  "write:15",
                                               "write:25", "sync",    "truncate", "write:3",
                                               "write:20", "sync",    "truncate"};
    for (auto const& point : kill_points) {
        SCOPED_TRACE(point);
        serve(script, 100);
        ASSERT_EQ(sync_child(service->base_url(), crashed, page_size, point).wait(), -1)
            << "the child ended before its kill point";
        EXPECT_EQ(sql_value(crashed, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(sql_value(crashed, "SELECT last_inbox_id FROM message_sync_progress"),
                  std::to_string(script.last_inbox_id()));
    }

    page_size = 500;
    ASSERT_TRUE(sync());
    EXPECT_EQ(dump_tables(crashed), dump_tables(database_file));
}
