#include "sqlite/Connection.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sqlite/ConnectionState.h"

namespace storvane::sqlite {

namespace {

// Several connections write one file (a sync page, a read marker, the
// session task); a writer holds the lock for one page at most.
constexpr auto busy_timeout = std::chrono::milliseconds(5000);

// The pauses between two looks at a lock held by another connection, as
// SQLite's own busy time-out takes them: short at first, for a lock that is
// about to go, then a tenth of a second.
constexpr int lock_pauses_milliseconds[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// How many virtual machine steps run between two looks at the interrupt flag.
constexpr int interrupt_check_interval = 1000;

// The pages a connection keeps between its transactions, in KiB (SQLite's
// default is 2 MiB). A first synchronisation adds to indexes all over a
// file of tens of megabytes; with the default the writer read most of the
// pages it touched back from the log or the file at every page of
// messages, and a page took four times longer at the end than at the
// start.
constexpr int cache_kibibytes = 8 * 1024;

// What all of SQLite's memory in the process, the connections' caches
// above all, is kept near: past it, a cache reuses its pages instead of
// taking more. Several connections each with a full cache would otherwise
// hold many times one file's working set.
constexpr sqlite3_int64 soft_heap_limit_bytes = 16 * 1024 * 1024;

// Statements are fixed texts, so the cache stays small; the bound only
// guards against a caller that prepares texts without end.
constexpr std::size_t idle_statement_limit = 256;

// Outside the engine the file is opened only to create it: a new file has
// no connection whose locks its close could drop (on Linux, closing any
// descriptor of a file drops every lock the process holds on it). One
// creation at a time, so that no other thread's connection opens the new
// file before that close.
std::mutex creating;

Status cannot_open(std::filesystem::path const& path, int error) {
    auto reason = std::error_code(error, std::generic_category()).message();
    return fail(SQLITE_CANTOPEN, "unable to open database file " + path.string() + ": " + reason);
}

// A file found in place is looked at by its name, without opening it (a
// descriptor of our own would drop the process's locks on it when closed):
// SQLite opens a file that it cannot write read-only, and every write would
// then fail, long after the start.
Status check_writable(std::filesystem::path const& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return cannot_open(path, errno);
    if (S_ISDIR(status.st_mode)) return cannot_open(path, EISDIR);
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return cannot_open(path, errno);
    return {};
}

// SQLite would create the file with the process's default rights (0644
// under the usual umask); it is created owner-only first.
Status create_private_file(std::filesystem::path const& path) {
    std::lock_guard lock(creating);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EEXIST) return check_writable(path);
    return cannot_open(path, errno);
}

// Narrows a file of ours that others may read or write, by its name: a
// descriptor of our own would drop the process's locks on it when closed.
void keep_private(std::string const& name, bool follow) {
    struct stat status {};
    int const found = follow ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status);
    if (found == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
        (void)::chmod(name.c_str(), status.st_mode & 0700);
}

// The write-ahead log and its index hold the same data as the file. SQLite
// creates them with the rights of the database file; ones left from an
// earlier run with wider rights are narrowed like the file.
void keep_private_with_companions(std::filesystem::path const& path) {
    keep_private(path.string(), true);
    for (char const* suffix : {"-wal", "-shm"})
        keep_private(path.string() + suffix, false);
}

// Commits go to a write-ahead log: readers on other connections keep
// reading while a writer commits, and a commit waits for no flush to disk.
// With synchronous=NORMAL the log is flushed at checkpoints only; a process
// that is killed loses no commit (the system keeps what was written), a
// power cut may lose the latest ones, which the synchronisation fetches
// again. The mode is kept in the file: one that cannot take it now (a file
// that is no database, or one busy beyond the time-out) stays as it is, and
// the connection keeps the full flushes of the rollback journal.
void use_write_ahead_log(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr) != SQLITE_OK) return;
    bool logging = false;
    if (sqlite3_step(statement) == SQLITE_ROW)
        if (auto const* mode = sqlite3_column_text(statement, 0))
            logging = std::string_view(reinterpret_cast<char const*>(mode)) == "wal";
    sqlite3_finalize(statement);
    if (!logging) return;
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db, Connection::checkpoint_pages);
}

// SQLite's busy time-out, which also tells the owner that it gave up.
int wait_for_lock(void* context, int attempt) {
    auto& state = *static_cast<detail::ConnectionState*>(context);
    auto const now = std::chrono::steady_clock::now();
    if (attempt == 0) state.waiting_since = now;
    auto const waited = now - state.waiting_since;
    if (!state.waits_for_locks) return 0;
    if (waited >= busy_timeout) {
        state.lock_timed_out = true;
        return 0;
    }
    auto const step =
        std::min<std::size_t>(static_cast<std::size_t>(attempt), std::size(lock_pauses_milliseconds) - 1);
    auto const pause = std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(lock_pauses_milliseconds[step]), busy_timeout - waited);
    std::this_thread::sleep_for(pause);
    return 1;
}

int progress_handler(void* context) {
    auto const& state = *static_cast<detail::ConnectionState const*>(context);
    if (state.uninterruptible || state.interrupt_flag == nullptr) return 0;
    return state.interrupt_flag->load(std::memory_order_relaxed) ? 1 : 0;
}

bool is_blank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

namespace detail {

ConnectionState::~ConnectionState() {
    for (auto& [sql, statements] : idle_statements)
        for (auto* statement : statements)
            sqlite3_finalize(statement);
    // A statement still lent out (a caller's fault) keeps the connection
    // alive as a zombie instead of leaving it half-closed.
    sqlite3_close_v2(db);
}

void ConnectionState::give_back(std::vector<sqlite3_stmt*>& idle, sqlite3_stmt* statement) noexcept {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (idle_count >= idle_statement_limit) {
        sqlite3_finalize(statement);
        return;
    }
    try {
        idle.push_back(statement);
        ++idle_count;
    } catch (...) {
        sqlite3_finalize(statement);
    }
}

} // namespace detail

Result<Connection> Connection::open(std::filesystem::path const& path) {
    return open_file(path, true);
}

Result<Connection> Connection::open_as_found(std::filesystem::path const& path) {
    return open_file(path, false);
}

Result<Connection> Connection::open_file(std::filesystem::path const& path, bool take_on) {
    if (auto created = create_private_file(path); !created)
        return std::unexpected(std::move(created).error());
    if (take_on) keep_private_with_companions(path);

    static std::once_flag limited;
    std::call_once(limited, [] { sqlite3_soft_heap_limit64(soft_heap_limit_bytes); });

    auto state = std::make_unique<detail::ConnectionState>();
    int rc = sqlite3_open_v2(path.c_str(), &state->db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail_with_engine_error(state->db, rc);
    // What the check above cannot see from outside (rights that changed
    // since): a connection that cannot write is refused, not used.
    if (sqlite3_db_readonly(state->db, "main") == 1)
        return fail(SQLITE_READONLY,
                    "unable to open database file " + path.string() + ": it cannot be written");
    sqlite3_extended_result_codes(state->db, 1);
    sqlite3_busy_handler(state->db, wait_for_lock, state.get());
    sqlite3_progress_handler(state->db, interrupt_check_interval, progress_handler, state.get());
    if (take_on) use_write_ahead_log(state->db);
    sqlite3_exec(state->db, ("PRAGMA cache_size = -" + std::to_string(cache_kibibytes)).c_str(), nullptr,
                 nullptr, nullptr);
    return Connection(std::move(state));
}

Connection::Connection(std::unique_ptr<detail::ConnectionState> state) : state_(std::move(state)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

Result<Statement> Connection::prepare_statement(std::string_view sql) {
    auto& state = *state_;
    auto entry = state.idle_statements.find(sql);
    if (entry != state.idle_statements.end() && !entry->second.empty()) {
        auto& idle = entry->second;
        auto* statement = idle.back();
        idle.pop_back();
        --state.idle_count;
        return Statement(&state, statement, &idle);
    }

    sqlite3_stmt* statement = nullptr;
    char const* tail = nullptr;
    int rc = sqlite3_prepare_v3(state.db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &statement, &tail);
    if (rc != SQLITE_OK) return fail_with_engine_error(state.db, rc);
    if (statement == nullptr) return fail(SQLITE_MISUSE, "no statement to prepare");
    if (!is_blank(std::string_view(tail, sql.data() + sql.size()))) {
        sqlite3_finalize(statement);
        return fail(SQLITE_MISUSE, "one statement at a time: text follows the first statement");
    }
    if (entry == state.idle_statements.end())
        entry = state.idle_statements.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
    return Statement(&state, statement, &entry->second);
}

Status Connection::execute_script(std::string_view sql) {
    auto& state = *state_;
    char* message = nullptr;
    int rc = sqlite3_exec(state.db, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    Error error{rc, message != nullptr ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    (void)rollback_if_active();
    return std::unexpected(std::move(error));
}

bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(state_->db) == 0;
}

Status Connection::rollback_if_active() {
    auto& state = *state_;
    if (sqlite3_get_autocommit(state.db) != 0) return {};
    // A rollback that stopped half-way would leave the write lock held.
    state.uninterruptible = true;
    int rc = sqlite3_exec(state.db, "ROLLBACK", nullptr, nullptr, nullptr);
    state.uninterruptible = false;
    if (rc != SQLITE_OK) return fail_with_engine_error(state.db, rc);
    return {};
}

Status Connection::checkpoint(Checkpoint mode, LockWait wait) {
    auto& state = *state_;
    int const engine_mode = mode == Checkpoint::truncate  ? SQLITE_CHECKPOINT_TRUNCATE
                            : mode == Checkpoint::restart ? SQLITE_CHECKPOINT_RESTART
                                                          : SQLITE_CHECKPOINT_PASSIVE;
    // A checkpoint that gives up says so itself: what the owner is told of
    // gave-up locks is about its statements.
    bool const timed_out_before = state.lock_timed_out;
    state.waits_for_locks = wait == LockWait::busy_timeout;
    int rc = sqlite3_wal_checkpoint_v2(state.db, nullptr, engine_mode, nullptr, nullptr);
    state.waits_for_locks = true;
    state.lock_timed_out = timed_out_before;
    if (rc != SQLITE_OK) return fail_with_engine_error(state.db, rc);
    return {};
}

bool Connection::take_lock_time_out() {
    return std::exchange(state_->lock_timed_out, false);
}

void Connection::defer_checkpoints() {
    // The hook replaces the engine's own, which is what checkpoints at commit.
    auto note_length = [](void* context, sqlite3*, char const*, int frames) {
        static_cast<detail::ConnectionState*>(context)->log_frames = frames;
        return SQLITE_OK;
    };
    sqlite3_wal_hook(state_->db, note_length, state_.get());
}

int Connection::take_log_frames() {
    return std::exchange(state_->log_frames, 0);
}

void Connection::watch_interrupt(std::atomic<bool> const* flag) {
    state_->interrupt_flag = flag;
}

} // namespace storvane::sqlite
