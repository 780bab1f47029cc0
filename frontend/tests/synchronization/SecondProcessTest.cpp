// Other processes open the local file while the program syncs into it: the
// sqlite3 shell reads it, and a second copy of the program syncs the same
// inbox into it. Each must see the program's connections through their
// locks, or it takes the file for unused and resets or deletes the log
// under them.

#include <fstream>
#include <latch>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <unistd.h>

#include "base/Try.h"
#include "support/ChildProcess.h"
#include "support/ProcessLocks.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
namespace net = boost::asio;

namespace {

class SecondProcess : public SyncFixture {
  protected:
    // Two jobs that wait for each other: the pool then keeps two connections.
    void open_two_connections(database::Database const& on) {
        std::latch both(2);
        auto meet = [&both](sqlite::Connection& connection) -> sqlite::Status {
            both.arrive_and_wait();
            SV_CHECK(connection.execute("SELECT count(*) FROM synced_messages"));
            return {};
        };
        auto together = [&]() -> net::awaitable<void> {
            using namespace net::experimental::awaitable_operators;
            auto [one, two] = co_await (on.run(meet) && on.run(meet));
            EXPECT_TRUE(one && two);
        };
        runner.run(together());
    }
};

std::string read_text(std::filesystem::path const& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(SecondProcess, AShellReadAndASecondCopyDuringAFirstSyncLoseNothing) {
    test_support::ScriptedInbox script(2026);
    serve(script, 20'000);
    // What one pass alone makes of the inbox.
    auto const reference = sync();
    ASSERT_TRUE(reference) << reference.error().message;

    auto const shared = directory.file("shared.db");
    {
        auto connection = ok(sqlite::Connection::open(shared));
        ok(database::prepare_local_schema(connection));
    }
    std::optional<database::Database> first = ok(database::Database::open(shared, workers.get_executor()));
    open_two_connections(*first);

    // Once the first page is stored, the pass waits on this thread while
    // the others come.
    std::size_t locks_on_file = 0;
    std::size_t locks_on_index = 0;
    int shell_status = -1;
    auto const shell_output = directory.file("shell.txt");
    std::optional<ChildProcess> second;
    auto pages = database::subscribe_projection_changes(events, {database::ProjectionTopic::Messages});
    auto during = [&]() -> net::awaitable<void> {
        auto waiting = database::wait_for_projection_change(pages);
        if (!co_await std::move(waiting)) co_return;
        locks_on_file = posix_locks_held(::getpid(), shared);
        locks_on_index = posix_locks_held(::getpid(), shared.string() + "-shm");
        ChildProcess shell({SQLITE3_SHELL, shared.string(), "SELECT count(*) FROM synced_messages;"},
                           shell_output);
        shell_status = shell.wait();
        for (int page = 0; page < 10; ++page) {
            auto next = database::wait_for_projection_change(pages);
            if (!co_await std::move(next)) co_return;
        }
        second.emplace(std::vector<std::string>{SYNC_CRASH_CHILD, service->base_url(), sync_token,
                                                shared.string(), std::to_string(page_size)});
    };
    std::exception_ptr watch_failure;
    auto both = [&]() -> net::awaitable<database::SyncStatus> {
        net::cancellation_signal stop_watching;
        auto watch = during();
        net::co_spawn(co_await net::this_coro::executor, std::move(watch),
                      net::bind_cancellation_slot(stop_watching.slot(), [&](std::exception_ptr failure) {
                          watch_failure = failure;
                      }));
        auto pass = database::synchronize_user_data(*first, events, sync_service());
        auto result = co_await std::move(pass);
        stop_watching.emit(net::cancellation_type::terminal);
        co_return result;
    };
    auto const pass = runner.run(both());
    ASSERT_TRUE(pass) << pass.error().message << ": " << pass.error().cause;
    ASSERT_TRUE(second) << "the pass ended before its first page was published";
    if (watch_failure) std::rethrow_exception(watch_failure);
    EXPECT_EQ(second->wait(), 0) << "the second copy's pass failed or crashed";

    EXPECT_GT(locks_on_file, 0u) << "the program's connections hold no lock on the file";
    EXPECT_GT(locks_on_index, 0u) << "the program's connections hold no lock on the log's index";
    EXPECT_EQ(shell_status, 0);
    auto const shell_count = read_text(shell_output);
    EXPECT_FALSE(shell_count.empty());
    EXPECT_NE(shell_count, "0\n") << "the shell read before the first page";

    // Both have ended: every connection to the file is closed.
    first.reset();
    workers.join();
    EXPECT_EQ(sql_value(shared, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sql_value(shared, "SELECT last_inbox_id FROM message_sync_progress"),
              std::to_string(script.last_inbox_id()));
    EXPECT_EQ(dump_tables(shared), dump_tables(database_file));
}
