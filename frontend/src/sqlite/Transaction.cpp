#include "sqlite/Transaction.h"

#include <utility>

#include <sqlite3.h>

namespace storvane::sqlite {

Result<Transaction> Transaction::begin(Connection& connection, char const* statement) {
    if (auto begun = connection.execute(statement); !begun) return std::unexpected(std::move(begun).error());
    Transaction transaction(connection);
    transaction.open_ = true;
    return transaction;
}

Result<Transaction> Transaction::begin_immediate(Connection& connection) {
    return begin(connection, "BEGIN IMMEDIATE");
}

Result<Transaction> Transaction::begin_read(Connection& connection) {
    return begin(connection, "BEGIN");
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
    if (open_) (void)connection_->rollback_if_active();
}

Status Transaction::commit() {
    if (!open_) return fail(SQLITE_MISUSE, "the transaction has ended already");
    if (auto committed = connection_->execute("COMMIT"); !committed)
        return std::unexpected(std::move(committed).error());
    open_ = false;
    return {};
}

} // namespace storvane::sqlite
