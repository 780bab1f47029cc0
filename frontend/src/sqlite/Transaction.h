#pragma once

#include "sqlite/Connection.h"
#include "sqlite/Error.h"

namespace storvane::sqlite {

// An immediate transaction: it takes the write lock when it begins (waiting
// for it within the busy time-out), so nothing another connection writes can
// come between its reads and its writes. It rolls back unless committed,
// also when commit fails.
class Transaction {
  public:
    static Result<Transaction> begin_immediate(Connection& connection);
    // A read of one state of the file, whatever other connections commit
    // meanwhile; it takes no write lock.
    static Result<Transaction> begin_read(Connection& connection);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    Status commit();

    Connection& connection() const { return *connection_; }

  private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    static Result<Transaction> begin(Connection& connection, char const* statement);

    Connection* connection_ = nullptr;
    bool open_ = false;
};

} // namespace storvane::sqlite
