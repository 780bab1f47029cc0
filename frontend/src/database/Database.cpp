#include "database/Database.h"

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sqlite3.h>

#include "base/Try.h"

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

// The log's length, in pages, past which the writes' next turn is a
// checkpoint. The log starts over from its beginning only at a commit that
// finds all of it copied, and checkpoints beside a stream of commits never
// copy all of it: without that turn a first synchronisation left a log
// of 1.9 GB beside a file of 150 MB.
constexpr int restart_frames = 4 * checkpoint_frames;

// How often a log that could not be emptied is tried again. Each try gives
// up at once when a reader or a writer holds the log.
constexpr auto empty_log_retry_interval = std::chrono::seconds(1);

sqlite::Error cancelled_error() {
    return {SQLITE_INTERRUPT, "the database work was cancelled"};
}

// What the writes queued behind one that met another process's lock past
// the busy time-out are told: the lock that failed it holds them too.
sqlite::Error locked_error() {
    return {SQLITE_BUSY, sqlite3_errstr(SQLITE_BUSY)};
}

// What the log is cut back to when a commit starts it over: the length it
// reaches before the writes copy it, in pages of SQLite's default size. The
// log is reused from its beginning, never shortened by SQLite itself: one
// that a long reader let grow (933 MB during a read of another process)
// kept that length on disk until the last connection closed.
constexpr std::int64_t log_size_limit_bytes = std::int64_t{restart_frames} * 4096;

// A connection whose commits leave the checkpoints to the handle.
sqlite::Result<sqlite::Connection> open_deferring(std::filesystem::path const& path) {
    auto opened = sqlite::Connection::open(path);
    if (!opened) return opened;
    opened->defer_checkpoints();
    SV_TRY(opened->execute_script("PRAGMA journal_size_limit = " + std::to_string(log_size_limit_bytes)));
    return opened;
}

// Runs `job` on `connection`, whose statements stop once `cancelled` is set.
void run_watched(DatabaseJob& job, std::atomic<bool> const& cancelled, sqlite::Connection& connection) {
    struct Unwatch {
        sqlite::Connection& connection;
        ~Unwatch() { connection.watch_interrupt(nullptr); }
    } unwatch{connection};
    connection.watch_interrupt(&cancelled);
    job(&connection);
}

} // namespace

struct DatabaseState;
// A write's turn, given the state when it runs.
using Turn = std::move_only_function<void(std::shared_ptr<DatabaseState> const&)>;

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
    // The writes' turns, in the order they were asked for, and their
    // connection, used only in a turn. A queue of jobs rather than a lock, so
    // that a write waiting for its turn holds no worker. (Not a strand of
    // the pool: its state would not outlive the pool, and a handle may.)
    std::mutex turns_mutex;
    std::deque<Turn> turns;
    bool taking_turns = false;
    std::optional<sqlite::Connection> writer;
    // A write made the log long enough for the next turn to copy it. In a
    // turn.
    bool restart_due = false;
    // A write gave up waiting for another process's lock: the turns queued
    // behind it meanwhile fail with it instead of each waiting as long
    // again. The first under the turns' mutex; the others in a turn.
    std::size_t turns_to_fail = 0;
    bool lock_timed_out = false;
    bool failing_turn = false;

    // The log holds rows that a caller asked to be gone (empty_log) and
    // could not yet be emptied; tried again after each write and, on the
    // clock's executor, at intervals, until it is.
    std::atomic<bool> log_owed{false};
    std::atomic<bool> retrying{false};
    asio::any_io_executor clock;

    DatabaseState(std::filesystem::path path, asio::thread_pool::executor_type workers,
                  asio::any_io_executor clock)
        : path(std::move(path)), workers(workers), clock(std::move(clock)) {}

    sqlite::Result<sqlite::Connection> acquire() {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto connection = std::move(idle.back());
                idle.pop_back();
                return connection;
            }
        }
        return open_deferring(path);
    }

    // The log's length after the connection's last commit; nothing when the
    // connection may not serve the next job: work that left a transaction
    // open must not hand it, and the write lock with it, to the next job.
    std::optional<int> settle(sqlite::Connection& connection) {
        if (!connection.rollback_if_active()) return std::nullopt;
        int const frames = connection.take_log_frames();
        if (frames >= checkpoint_frames) checkpoint_due = true;
        return frames;
    }

    void release(sqlite::Connection connection) {
        if (!settle(connection)) return;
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
    void run_checkpoint_job(DatabaseJob& job) {
        std::lock_guard turn(checkpoint_turn);
        job(checkpoints_connection());
    }

    // Under the checkpoints' turn. A log that could not be emptied is owed.
    sqlite::Status empty_log(sqlite::Connection& connection, sqlite::Connection::LockWait wait) {
        auto emptied = connection.checkpoint(sqlite::Connection::Checkpoint::truncate, wait);
        log_owed = !emptied;
        return emptied;
    }

    // In a write's turn: gives up at once when another connection reads or
    // writes the log, to be tried again later.
    void empty_owed_log() {
        std::lock_guard turn(checkpoint_turn);
        if (auto connection = checkpoints_connection())
            (void)empty_log(**connection, sqlite::Connection::LockWait::none);
    }

    // In the writes' turn.
    void run_write_job(DatabaseJob& job, std::atomic<bool> const& cancelled) {
        if (!writer) {
            auto opened = open_deferring(path);
            if (!opened) {
                job(std::unexpected(std::move(opened).error()));
                return;
            }
            writer.emplace(std::move(*opened));
        }
        struct Settle {
            DatabaseState& state;
            ~Settle() {
                auto const frames = state.settle(*state.writer);
                if (!frames)
                    state.writer.reset();
                else if (*frames >= restart_frames)
                    state.restart_due = true;
            }
        } settle_after{*this};
        run_watched(job, cancelled, *writer);
        lock_timed_out = writer->take_lock_time_out();
    }

    // A turn of the writes: no commit of this process adds to the log while
    // it is copied, and the checkpoint waits, within the busy time-out, for
    // the readers that still read an older state, which the pages' loaders
    // start at every change; readers that begin meanwhile read the file
    // alone. The next commit then starts the log over: SQLite does that
    // only when no reader reads the log, and with a loader reading at
    // nearly every page it hardly ever found that moment by itself (a log
    // of 140-494 MB during a first synchronisation of 1,000,000 messages).
    // It waits for a checkpoint that runs on the checkpoints' connection,
    // since SQLite refuses a second one at once. Best effort, as every
    // checkpoint.
    void restart_log() {
        std::lock_guard turn(checkpoint_turn);
        if (writer) (void)writer->checkpoint(sqlite::Connection::Checkpoint::restart);
    }

    void run_job(DatabaseJob& job, std::atomic<bool> const& cancelled) {
        auto connection = acquire();
        if (!connection) {
            job(std::unexpected(std::move(connection).error()));
            return;
        }
        struct Lease {
            DatabaseState& state;
            sqlite::Connection& connection;
            ~Lease() { state.release(std::move(connection)); }
        } lease{*this, *connection};
        run_watched(job, cancelled, *connection);
    }
};

namespace {

void take_turn(std::shared_ptr<DatabaseState> state);

void post_turn(std::shared_ptr<DatabaseState> state) {
    auto const workers = state->workers;
    asio::post(workers, [state = std::move(state)]() mutable { take_turn(std::move(state)); });
}

// Runs the first turn, then hands the worker back before the next.
void take_turn(std::shared_ptr<DatabaseState> state) {
    Turn turn;
    {
        std::lock_guard lock(state->turns_mutex);
        turn = std::move(state->turns.front());
        state->turns.pop_front();
        state->failing_turn = state->turns_to_fail > 0;
        if (state->failing_turn) --state->turns_to_fail;
    }
    turn(state);
    {
        std::lock_guard lock(state->turns_mutex);
        if (std::exchange(state->lock_timed_out, false)) state->turns_to_fail = state->turns.size();
        if (state->turns.empty()) {
            state->taking_turns = false;
            return;
        }
    }
    post_turn(std::move(state));
}

// `first`: before the turns already waiting.
void queue_turn(std::shared_ptr<DatabaseState> state, Turn turn, bool first = false) {
    {
        std::lock_guard lock(state->turns_mutex);
        if (first)
            state->turns.push_front(std::move(turn));
        else
            state->turns.push_back(std::move(turn));
        if (std::exchange(state->taking_turns, true)) return;
    }
    post_turn(std::move(state));
}

template <class Handler>
void start_job(std::shared_ptr<DatabaseState> state, DatabaseJob& job, JobKind kind, Handler handler) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) slot.assign([cancelled](asio::cancellation_type) { cancelled->store(true); });
    // The caller's executor must not run out of work while the job runs.
    auto caller =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    // Given the state when it runs: a turn waiting in the state's own queue
    // must not keep the state alive.
    Turn task = [cancelled, &job, kind, handler = std::move(handler),
                 caller](std::shared_ptr<DatabaseState> const& state) mutable {
        std::exception_ptr failure;
        try {
            if (cancelled->load())
                job(std::unexpected(cancelled_error()));
            else if (kind == JobKind::write && state->failing_turn)
                job(std::unexpected(locked_error()));
            else if (kind == JobKind::checkpoint)
                state->run_checkpoint_job(job);
            else if (kind == JobKind::write)
                state->run_write_job(job, *cancelled);
            else
                state->run_job(job, *cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
        // Still in the turn: no commit of this process comes between the
        // write and the log's emptying.
        if (kind == JobKind::write && state->log_owed) state->empty_owed_log();
        if (state->start_checkpoint()) asio::post(state->workers, [state] { state->checkpoint(); });
        if (kind == JobKind::write && std::exchange(state->restart_due, false))
            queue_turn(
                state, [](std::shared_ptr<DatabaseState> const& owner) { owner->restart_log(); }, true);
        asio::post(caller, [handler = std::move(handler), failure]() mutable {
            asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(failure);
        });
    };
    if (kind == JobKind::write) {
        queue_turn(std::move(state), std::move(task));
        return;
    }
    auto const workers = state->workers;
    asio::post(workers, [state = std::move(state), task = std::move(task)]() mutable { task(state); });
}

} // namespace

} // namespace detail

sqlite::Result<Database> Database::open(std::filesystem::path path, asio::thread_pool::executor_type workers,
                                        asio::any_io_executor clock) {
    // Later connections open the same file even if the working directory changes.
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return sqlite::fail(SQLITE_CANTOPEN,
                            "unable to open database file " + path.string() + ": " + error.message());
    auto first = SV_TRY(detail::open_deferring(absolute));
    auto state = std::make_shared<detail::DatabaseState>(std::move(absolute), workers, std::move(clock));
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

asio::awaitable<sqlite::Status> Database::empty_log_once(std::shared_ptr<detail::DatabaseState> state,
                                                         sqlite::Connection::LockWait wait) {
    std::optional<sqlite::Status> result;
    Job job = [&result, &state, wait](sqlite::Result<sqlite::Connection*> connection) {
        if (!connection)
            result.emplace(std::unexpected(std::move(connection).error()));
        else
            result.emplace(state->empty_log(**connection, wait));
    };
    co_await submit(state, job, detail::JobKind::checkpoint);
    co_return std::move(*result);
}

asio::awaitable<void> Database::keep_emptying_log(std::weak_ptr<detail::DatabaseState> handle) {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (;;) {
        pause.expires_after(detail::empty_log_retry_interval);
        co_await pause.async_wait(asio::use_awaitable);
        auto state = handle.lock();
        if (!state) co_return;
        if (state->log_owed) (void)co_await empty_log_once(state, sqlite::Connection::LockWait::none);
        if (state->log_owed) continue;
        state->retrying = false;
        // A failure since the look above saw these retries still running.
        if (!state->log_owed || state->retrying.exchange(true)) co_return;
    }
}

asio::awaitable<sqlite::Status> Database::empty_log_of(std::shared_ptr<detail::DatabaseState> state) {
    auto emptied = co_await empty_log_once(state, sqlite::Connection::LockWait::busy_timeout);
    if (!emptied && state->clock && !state->retrying.exchange(true))
        asio::co_spawn(state->clock, keep_emptying_log(state), asio::detached);
    co_return emptied;
}

} // namespace storvane::database
