#pragma once

#include <concepts>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "sqlite/Connection.h"
#include "sqlite/Error.h"

namespace storvane::database {

namespace detail {
struct DatabaseState;
using DatabaseJob = std::move_only_function<void(sqlite::Result<sqlite::Connection*>)>;
enum class JobKind { work, write, checkpoint };
} // namespace detail

// Work for the database: called with a connection on a worker thread; returns
// a std::expected whose error can also say why the work got no connection.
template <class F>
concept DatabaseWork =
    requires { typename std::invoke_result_t<F&, sqlite::Connection&>::error_type; } &&
    std::constructible_from<typename std::invoke_result_t<F&, sqlite::Connection&>::error_type,
                            sqlite::Error>;

// The shared handle to the local database file. Copies share one set of
// connections; safe to use from any thread.
//
// Blocking SQLite work runs on the worker pool given at opening, each job
// with a connection of its own (connections are kept for reuse, with their
// prepared statements), and the awaiting coroutine resumes on its own
// executor. A job is one unit of work: it opens and ends its transactions
// itself; should it leave one open, it is rolled back before the connection
// is used again. Commits leave the write-ahead log to grow: once a job's
// commit has made it long, a checkpoint copies it into the file as a job of
// its own, beside the jobs that follow.
//
// Writes of this process take turns of their own (see write()): SQLite
// makes a writer that finds the file locked sleep and look again, and one
// that writes page after page, as a first synchronisation does, would leave
// a small write beside it asleep past the busy time-out.
class Database {
  public:
    // Opens (and creates, owner-only) the file at `path`; the first
    // connection is opened here so that a file that cannot be opened is
    // reported at once. `clock`, when given, runs the timer of a log
    // emptying that is tried again (see empty_log()).
    static sqlite::Result<Database> open(std::filesystem::path path,
                                         boost::asio::thread_pool::executor_type workers,
                                         boost::asio::any_io_executor clock = {});

    // Copy-only: a moved-from handle would have no state.
    Database(Database const&) = default;
    Database& operator=(Database const&) = default;

    // Runs `work(connection)` on a worker and gives its result.
    //
    // Cancelling the awaiting operation (terminal, partial or total) stops
    // work that has not started: it then gets no connection and the result
    // is an interruption error. Work that runs has its statements
    // interrupted (they fail with SQLITE_INTERRUPT, and the transaction they
    // are in rolls back); the caller resumes only after the work has
    // returned, so the work may refer to the caller's locals.
    //
    // With g++ 12, name a lambda that captures anything with a destructor
    // before the co_await:   auto work = [id](sqlite::Connection& c) {...};
    //                        auto result = co_await database.run(std::move(work));
    template <DatabaseWork F>
    boost::asio::awaitable<std::invoke_result_t<F&, sqlite::Connection&>> run(F work) const {
        // The coroutine keeps its own share of the state: it starts only when
        // awaited, and this handle may be gone by then.
        return run_with(state_, std::move(work));
    }

    // Runs `work(connection)` as the file's next write, as run() does, with
    // cancellation alike. Writes run one at a time, in the order they were
    // asked for, on one connection kept for them: a write waits for the
    // ones before it without holding a worker, and then finds the file's
    // lock free unless another process holds it. The connection's cache
    // stays warm, since only its own commits change the file. Work given
    // here should write; reads go to run(), beside the writes.
    template <DatabaseWork F>
    boost::asio::awaitable<std::invoke_result_t<F&, sqlite::Connection&>> write(F work) const {
        return run_with(state_, std::move(work), detail::JobKind::write);
    }

    // Copies the whole write-ahead log into the file and empties it to zero
    // bytes, so that no copy of deleted rows stays in it: a job of its own,
    // on the checkpoints' connection, that takes its turn after a
    // checkpoint the handle is running. Waits within the busy time-out for
    // the readers and the writer of the log; fails with SQLITE_BUSY when
    // they hold on longer, or when another process checkpoints it. A log
    // that could not be emptied is tried again until it is: after each
    // write, in its turn, and every second on the clock given at opening,
    // each time without waiting for the log's other users.
    boost::asio::awaitable<sqlite::Status> empty_log() const { return empty_log_of(state_); }

  private:
    using Job = detail::DatabaseJob;

    static boost::asio::awaitable<sqlite::Status> empty_log_of(std::shared_ptr<detail::DatabaseState> state);
    static boost::asio::awaitable<sqlite::Status> empty_log_once(std::shared_ptr<detail::DatabaseState> state,
                                                                 sqlite::Connection::LockWait wait);
    static boost::asio::awaitable<void> keep_emptying_log(std::weak_ptr<detail::DatabaseState> handle);

    explicit Database(std::shared_ptr<detail::DatabaseState> state) : state_(std::move(state)) {}

    template <class F>
    static boost::asio::awaitable<std::invoke_result_t<F&, sqlite::Connection&>>
    run_with(std::shared_ptr<detail::DatabaseState> state, F work,
             detail::JobKind kind = detail::JobKind::work) {
        using R = std::invoke_result_t<F&, sqlite::Connection&>;
        using E = typename R::error_type;
        std::optional<R> result;
        Job job = [&work, &result](sqlite::Result<sqlite::Connection*> connection) {
            if (connection)
                result.emplace(std::invoke(work, **connection));
            else
                result.emplace(std::unexpect, E(std::move(connection).error()));
        };
        co_await submit(state, job, kind);
        co_return std::move(*result);
    }

    // Runs `job` on a worker with a connection, or with the reason it has
    // none; completes on the caller's executor after `job` has returned.
    // An exception thrown by `job` is rethrown here. `kind` says whose
    // connection it gets: one of the pool's, the writes' own in their turn,
    // or the checkpoints' own.
    static boost::asio::awaitable<void> submit(std::shared_ptr<detail::DatabaseState> const& state, Job& job,
                                               detail::JobKind kind = detail::JobKind::work);

    std::shared_ptr<detail::DatabaseState> state_;
};

} // namespace storvane::database
