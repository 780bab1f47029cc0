#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "sqlite/Error.h"
#include "sqlite/Statement.h"

namespace storvane::sqlite {

namespace detail {
struct ConnectionState;
}

// One connection to a database file. Several connections may write the same
// file: each waits up to a few seconds for another's write lock instead of
// failing with "database is locked"; readers do not wait for a writer. Use from one thread at a time; it may
// move between threads.
//
// Statements are fixed texts with numbered parameters; values never become
// part of the SQL.
class Connection {
  public:
    // Opens the file for reading and writing and creates it when missing,
    // readable and writable by its owner only (it holds personal data and
    // the session). A file that cannot be written (its rights, a directory
    // in its place, a read-only file system) is refused with the reason,
    // and left as it is. The file is taken on as the program's own: one of ours
    // with wider rights is narrowed to that, and so are its write-ahead log
    // and shared-memory files, and the file is put in write-ahead-log mode,
    // so that readers do not wait for a writer, with flushes at checkpoints
    // only. Outside the engine the file is opened only to create it, and
    // its log and index never: another process sees the locks of every
    // connection of this one.
    static Result<Connection> open(std::filesystem::path const& path);

    // The same without taking the file on: its rights and its journal stay
    // as they were found. For judging a file that may yet be refused; a
    // missing one is created owner-only all the same.
    static Result<Connection> open_as_found(std::filesystem::path const& path);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // One statement, with `values` bound to ?1..?N when any are given. Equal
    // texts share prepared statements through the connection's cache; a
    // text that is in use already is prepared once more, so statements can
    // nest.
    template <class... Values> Result<Statement> prepare(std::string_view sql, Values const&... values) {
        auto statement = prepare_statement(sql);
        if (!statement) return statement;
        if constexpr (sizeof...(Values) > 0) {
            if (auto bound = statement->bind_all(values...); !bound)
                return std::unexpected(std::move(bound).error());
        }
        return statement;
    }

    // Runs one statement with its parameters to its end; the number of rows
    // it changed.
    template <class... Values> Result<std::int64_t> execute(std::string_view sql, Values const&... values) {
        auto statement = prepare_statement(sql);
        if (!statement) return std::unexpected(std::move(statement).error());
        if (auto bound = statement->bind_all(values...); !bound)
            return std::unexpected(std::move(bound).error());
        return statement->execute();
    }

    // Several statements without parameters, in order, stopping at the
    // first failure. A transaction that the script began and did not end is
    // rolled back when it fails, so a failed script leaves the file as it
    // was and the connection usable.
    Status execute_script(std::string_view sql);

    bool in_transaction() const;

    // Rolls back the open transaction, if there is one. Never interrupted.
    Status rollback_if_active();

    // Copies commits of the write-ahead log into the file. Call it outside
    // a transaction.
    //   passive:  what it can without waiting for other connections;
    //   restart:  every commit, then waits for the readers of the log to
    //             be done with it, so that the next commit writes the log
    //             from its beginning instead of making it longer;
    //   truncate: as restart, then empties the log to zero bytes, so that
    //             no copy of deleted rows stays in it.
    // Restart and truncate wait for other connections' readers and writer
    // within the busy time-out (or not at all, with LockWait::none), and
    // fail with SQLITE_BUSY when they hold on longer.
    enum class Checkpoint { passive, restart, truncate };
    enum class LockWait { busy_timeout, none };
    Status checkpoint(Checkpoint mode, LockWait wait = LockWait::busy_timeout);

    // Whether a statement of this connection gave up waiting for another
    // connection's lock past the busy time-out since the previous call.
    bool take_lock_time_out();

    // The log's length, in pages, past which it is copied into the file.
    // Four times SQLite's default: a first synchronisation commits page
    // after page into the same tables and indexes, and each checkpoint
    // writes every page changed since the previous one, so a longer log
    // writes the hot pages fewer times (about 16 MB of log at most).
    static constexpr int checkpoint_pages = 4000;

    // Leaves checkpoints to the owner: a commit of this connection no longer
    // copies a long log into the file itself, which would make it wait for
    // the disk.
    void defer_checkpoints();
    // The log's length in pages after this connection's latest commit, once:
    // 0 when it has not committed since the previous call. Only known once
    // checkpoints are deferred.
    int take_log_frames();

    // While `*flag` is true, statements of this connection stop with
    // SQLITE_INTERRUPT; the flag may be set from any thread. nullptr stops
    // watching. The flag must outlive the watch.
    void watch_interrupt(std::atomic<bool> const* flag);

  private:
    explicit Connection(std::unique_ptr<detail::ConnectionState> state);
    static Result<Connection> open_file(std::filesystem::path const& path, bool take_on);
    Result<Statement> prepare_statement(std::string_view sql);

    std::unique_ptr<detail::ConnectionState> state_;
};

} // namespace storvane::sqlite
