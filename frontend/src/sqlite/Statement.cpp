#include "sqlite/Statement.h"

#include <utility>

#include <sqlite3.h>

#include "json/Utf8.h"
#include "sqlite/ConnectionState.h"

namespace storvane::sqlite {

namespace {

char const* kind_name(int kind) {
    switch (kind) {
    case SQLITE_INTEGER:
        return "INTEGER";
    case SQLITE_FLOAT:
        return "REAL";
    case SQLITE_TEXT:
        return "TEXT";
    case SQLITE_BLOB:
        return "BLOB";
    default:
        return "NULL";
    }
}

std::string describe_column(sqlite3_stmt* statement, int index) {
    std::string text = "column " + std::to_string(index);
    if (char const* name = sqlite3_column_name(statement, index)) text.append(" (").append(name).append(")");
    return text;
}

// SQLite binds NULL for a null pointer, which an empty view or span may hold.
char const empty_bytes[1] = {};

Status bound(sqlite3_stmt* statement, int rc) {
    if (rc != SQLITE_OK) return fail_with_engine_error(sqlite3_db_handle(statement), rc);
    return {};
}

} // namespace

Statement::Statement(Statement&& other) noexcept
    : owner_(other.owner_), handle_(std::exchange(other.handle_, nullptr)), idle_(other.idle_),
      has_row_(std::exchange(other.has_row_, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        give_back();
        owner_ = other.owner_;
        handle_ = std::exchange(other.handle_, nullptr);
        idle_ = other.idle_;
        has_row_ = std::exchange(other.has_row_, false);
    }
    return *this;
}

Statement::~Statement() {
    give_back();
}

void Statement::give_back() noexcept {
    if (handle_ != nullptr) owner_->give_back(*idle_, std::exchange(handle_, nullptr));
    has_row_ = false;
}

Status Statement::bind(int index, std::int64_t value) {
    return bound(handle_, sqlite3_bind_int64(handle_, index, value));
}

Status Statement::bind(int index, std::string_view text) {
    char const* data = text.empty() ? empty_bytes : text.data();
    return bound(handle_,
                 sqlite3_bind_text64(handle_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, std::nullopt_t) {
    return bound(handle_, sqlite3_bind_null(handle_, index));
}

Status Statement::bind(int index, Blob blob) {
    void const* data = blob.bytes.empty() ? empty_bytes : static_cast<void const*>(blob.bytes.data());
    return bound(handle_, sqlite3_bind_blob64(handle_, index, data, blob.bytes.size(), SQLITE_TRANSIENT));
}

Status Statement::check_parameter_count(std::size_t given) const {
    auto expected = static_cast<std::size_t>(sqlite3_bind_parameter_count(handle_));
    if (given != expected)
        return fail(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " parameters, " +
                                      std::to_string(given) + " were given");
    return {};
}

Result<bool> Statement::step() {
    int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) {
        has_row_ = true;
        return true;
    }
    has_row_ = false;
    if (rc == SQLITE_DONE) return false;
    auto error = fail_with_engine_error(sqlite3_db_handle(handle_), rc);
    sqlite3_reset(handle_);
    return error;
}

Result<std::int64_t> Statement::execute() {
    for (;;) {
        auto row = step();
        if (!row) return std::unexpected(std::move(row).error());
        if (!*row) break;
    }
    std::int64_t changed = sqlite3_changes64(sqlite3_db_handle(handle_));
    sqlite3_reset(handle_);
    return changed;
}

Status Statement::reset() {
    has_row_ = false;
    int rc = sqlite3_reset(handle_);
    if (rc != SQLITE_OK) return fail_with_engine_error(sqlite3_db_handle(handle_), rc);
    return {};
}

Status Statement::check_column(int index) const {
    if (!has_row_)
        return fail(SQLITE_MISUSE, "there is no row to read column " + std::to_string(index) + " from");
    int count = sqlite3_column_count(handle_);
    if (index < 0 || index >= count)
        return fail(SQLITE_RANGE, "column " + std::to_string(index) + " is out of range (" +
                                      std::to_string(count) + " columns)");
    return {};
}

Status Statement::check_kind(int index, int expected_kind, bool null_allowed) const {
    if (auto checked = check_column(index); !checked) return checked;
    int kind = sqlite3_column_type(handle_, index);
    if (kind == expected_kind || (null_allowed && kind == SQLITE_NULL)) return {};
    return fail(SQLITE_MISMATCH, describe_column(handle_, index) + " holds " + kind_name(kind) + ", not " +
                                     kind_name(expected_kind));
}

Result<std::string_view> Statement::read_text(int index) const {
    auto const* bytes = reinterpret_cast<char const*>(sqlite3_column_text(handle_, index));
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, index));
    std::string_view text(bytes != nullptr ? bytes : "", size);
    // Text from the file is held to the same rule as the service's bytes: a
    // damaged or foreign file must not put malformed UTF-8 into the program.
    if (!json::is_valid_utf8(text))
        return fail(SQLITE_MISMATCH, describe_column(handle_, index) + " holds text that is not valid UTF-8");
    return text;
}

Result<std::int64_t> Statement::column_int64(int index) const {
    if (auto checked = check_kind(index, SQLITE_INTEGER, false); !checked)
        return std::unexpected(std::move(checked).error());
    return sqlite3_column_int64(handle_, index);
}

Result<std::optional<std::int64_t>> Statement::column_optional_int64(int index) const {
    if (auto checked = check_kind(index, SQLITE_INTEGER, true); !checked)
        return std::unexpected(std::move(checked).error());
    if (sqlite3_column_type(handle_, index) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(handle_, index);
}

Result<std::string_view> Statement::column_text_view(int index) const {
    if (auto checked = check_kind(index, SQLITE_TEXT, false); !checked)
        return std::unexpected(std::move(checked).error());
    return read_text(index);
}

Result<std::string> Statement::column_text(int index) const {
    auto text = column_text_view(index);
    if (!text) return std::unexpected(std::move(text).error());
    return std::string(*text);
}

Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
    if (auto checked = check_kind(index, SQLITE_TEXT, true); !checked)
        return std::unexpected(std::move(checked).error());
    if (sqlite3_column_type(handle_, index) == SQLITE_NULL) return std::nullopt;
    auto text = read_text(index);
    if (!text) return std::unexpected(std::move(text).error());
    return std::string(*text);
}

Result<bool> Statement::column_is_null(int index) const {
    if (auto checked = check_column(index); !checked) return std::unexpected(std::move(checked).error());
    return sqlite3_column_type(handle_, index) == SQLITE_NULL;
}

} // namespace storvane::sqlite
