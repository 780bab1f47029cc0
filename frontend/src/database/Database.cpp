#include "database/Database.h"

#include "json/JsonReadError.h"
#include <atomic>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <system_error>
#include <utility>
#include <vector>

namespace asio = boost::asio;

namespace storvane::database {

namespace detail {

namespace {

// Connections kept open for reuse; the worker pool bounds how many are in
// use at once, and a few idle ones keep their prepared statements warm.
constexpr std::size_t idle_connection_limit = 8;

// The log length, in pages, past which a job's commit asks for a
// checkpoint: the one a connection would take itself.
constexpr int checkpoint_frames = sqlite::Connection::checkpoint_pages;

sqlite::Error cancelled_error() {
    return {SQLITE_INTERRUPT, "the database work was cancelled"};
}

} // namespace

// Checkpoints run as jobs of their own rather than inside the commit that
// makes the log long: a passive checkpoint copies the log into the file on
// another worker, while writers go on adding to the log, so that no commit
// waits for the disk (the checkpoint is what flushes it).
struct DatabaseState {
    std::filesystem::path path;
    asio::thread_pool::executor_type workers;
    std::mutex mutex;
    std::vector<sqlite::Connection> idle;
    // A commit made the log long; cleared when a checkpoint is started.
    std::atomic<bool> checkpoint_due{false};
    std::atomic<bool> checkpointing{false};
    // The checkpoints' own connection, used by the one whose turn it is. One
    // from the pool would come back on top of it, and the next job, often
    // the next write, would start on a connection whose cache other commits
    // have made stale.
    std::optional<sqlite::Connection> checkpointer;
    std::mutex checkpoint_turn;

    DatabaseState(std::filesystem::path path, asio::thread_pool::executor_type workers)
        : path(std::move(path)), workers(workers) {}

    sqlite::Result<sqlite::Connection> acquire() {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto connection = std::move(idle.back());
                idle.pop_back();
                return connection;
            }
        }
        auto opened = sqlite::Connection::open(path);
        if (opened) opened->defer_checkpoints();
        return opened;
    }

    void release(sqlite::Connection connection) {
        // Work that left a transaction open must not hand it, and the write
        // lock with it, to the next job.
        if (!connection.rollback_if_active()) return;
        if (connection.take_log_frames() >= checkpoint_frames) checkpoint_due = true;
        std::lock_guard lock(mutex);
        if (idle.size() < idle_connection_limit) idle.push_back(std::move(connection));
    }

    // True once for each checkpoint to start: one runs at a time.
    bool start_checkpoint() {
        if (!checkpoint_due.load() || checkpointing.exchange(true)) return false;
        checkpoint_due = false;
        return true;
    }

    // The checkpoints' connection, opened when first needed. Under the turn.
    sqlite::Result<sqlite::Connection*> checkpoints_connection() {
        if (!checkpointer) checkpointer.emplace(SV_TRY(sqlite::Connection::open(path)));
        return &*checkpointer;
    }

    // Best effort: what a busy log keeps back is copied by a later one.
    void checkpoint() {
        {
            std::lock_guard turn(checkpoint_turn);
            if (auto connection = checkpoints_connection())
                (void)(*connection)->checkpoint(sqlite::Connection::Checkpoint::passive);
        }
        checkpointing = false;
    }

    // A checkpoint asked for by a caller waits for the one running: SQLite
    // lets one connection at a time copy the log, and refuses a second one
    // at once, without waiting.
    void run_checkpoint_job(DatabaseJob& job, std::atomic<bool> const& cancelled) {
        if (cancelled.load()) {
            job(std::unexpected(cancelled_error()));
            return;
        }
        std::lock_guard turn(checkpoint_turn);
        job(checkpoints_connection());
    }

    void run_job(DatabaseJob& job, std::atomic<bool> const& cancelled) {
        if (cancelled.load()) {
            job(std::unexpected(cancelled_error()));
            return;
        }
        auto connection = acquire();
        if (!connection) {
            job(std::unexpected(std::move(connection).error()));
            return;
        }
        struct Lease {
            DatabaseState& state;
            sqlite::Connection& connection;
            ~Lease() {
                connection.watch_interrupt(nullptr);
                state.release(std::move(connection));
            }
        } lease{*this, *connection};
        connection->watch_interrupt(&cancelled);
        job(&*connection);
    }
};

namespace {

template <class Handler>
void start_job(std::shared_ptr<DatabaseState> state, DatabaseJob& job, JobKind kind, Handler handler) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) slot.assign([cancelled](asio::cancellation_type) { cancelled->store(true); });
    // The caller's executor must not run out of work while the job runs.
    auto caller =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    auto workers = state->workers;
    asio::post(workers, [state = std::move(state), cancelled, &job, kind, handler = std::move(handler),
                         caller]() mutable {
        std::exception_ptr failure;
        try {
            if (kind == JobKind::checkpoint)
                state->run_checkpoint_job(job, *cancelled);
            else
                state->run_job(job, *cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
        if (state->start_checkpoint()) asio::post(state->workers, [state] { state->checkpoint(); });
        asio::post(caller, [handler = std::move(handler), failure]() mutable {
            asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(failure);
        });
    });
}

} // namespace

} // namespace detail

sqlite::Result<Database> Database::open(std::filesystem::path path,
                                        asio::thread_pool::executor_type workers) {
    // Later connections open the same file even if the working directory changes.
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return sqlite::fail(SQLITE_CANTOPEN,
                            "unable to open database file " + path.string() + ": " + error.message());
    auto first = SV_TRY(sqlite::Connection::open(absolute));
    first.defer_checkpoints();
    auto state = std::make_shared<detail::DatabaseState>(std::move(absolute), workers);
    state->idle.push_back(std::move(first));
    return Database(std::move(state));
}

asio::awaitable<void> Database::submit(std::shared_ptr<detail::DatabaseState> const& state, Job& job,
                                       detail::JobKind kind) {
    auto initiation = [state, &job, kind](auto handler) {
        detail::start_job(state, job, kind, std::move(handler));
    };
    co_await asio::async_initiate<asio::use_awaitable_t<> const, void(std::exception_ptr)>(
        std::move(initiation), asio::use_awaitable);
}

asio::awaitable<sqlite::Status> Database::empty_log_of(std::shared_ptr<detail::DatabaseState> state) {
    std::optional<sqlite::Status> result;
    Job job = [&result](sqlite::Result<sqlite::Connection*> connection) {
        if (!connection)
            result.emplace(std::unexpected(std::move(connection).error()));
        else
            result.emplace((*connection)->checkpoint(sqlite::Connection::Checkpoint::truncate));
    };
    co_await submit(state, job, detail::JobKind::checkpoint);
    co_return std::move(*result);
}

} // namespace storvane::database
