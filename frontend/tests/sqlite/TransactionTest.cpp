/*
 * Checks that a Transaction object stands for an open SQLite transaction: destroying it
 * uncommitted rolls back, moving it hands that duty on, and beginning takes the write lock at
 * once. The first two tests write through the fixture's connection while the object lives, then
 * count rows after its scope has closed.
 */
#include "sqlite/Transaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sqlite/Connection.h"
#include "support/Expected.h"
#include "support/TempDirectory.h"

using namespace storvane;
using storvane::testing::ok;

namespace {

class SqliteTransaction : public ::testing::Test {
  protected:
    void SetUp() override { ok(connection.execute_script("CREATE TABLE items (name TEXT NOT NULL)")); }

    std::int64_t items() {
        auto query = ok(connection.prepare("SELECT count(*) FROM items"));
        EXPECT_TRUE(ok(query.step()));
        return ok(query.column_int64(0));
    }

    storvane::testing::TempDirectory directory;
    sqlite::Connection connection = ok(sqlite::Connection::open(directory.file("store.db")));
};

TEST_F(SqliteTransaction, RollsBackUnlessCommitted) {
    {
        auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
        EXPECT_TRUE(connection.in_transaction());
        ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "dropped"));
    }
    EXPECT_FALSE(connection.in_transaction());
    // Counted after the block, since the same connection would still see its own uncommitted row
    // inside it.
    EXPECT_EQ(items(), 0);

    {
        auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
        ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "kept"));
        ok(transaction.commit());
        auto again = transaction.commit();
        // A second commit is an error, yet neither it nor the destructor may undo the row already
        // committed.
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, SQLITE_MISUSE);
    }
    EXPECT_EQ(items(), 1);
}

TEST_F(SqliteTransaction, AMovedTransactionRollsBackOnce) {
    auto begun = sqlite::Transaction::begin_immediate(connection);
    {
        // The inner block ends moved while begun lives on to the end of the test, so the rollback
        // seen below has to come from moved.
        auto moved = ok(std::move(begun));
        ok(connection.execute("INSERT INTO items (name) VALUES (?1)", "dropped"));
    }
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(items(), 0);
}

TEST_F(SqliteTransaction, TakesTheWriteLockAtOnce) {
    auto transaction = ok(sqlite::Transaction::begin_immediate(connection));
    auto nested = sqlite::Transaction::begin_immediate(connection);
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().message, "cannot start a transaction within a transaction");

    // Another connection cannot write until the busy time-out has passed.
    auto other = ok(sqlite::Connection::open(directory.file("store.db")));
    // With no waiting time the refusal comes back at once.
    ok(other.execute_script("PRAGMA busy_timeout = 0"));
    auto blocked = sqlite::Transaction::begin_immediate(other);
    ASSERT_FALSE(blocked);
    // SQLite also has extended forms of SQLITE_BUSY, so the primary code is compared.
    EXPECT_EQ(blocked.error().primary_code(), SQLITE_BUSY);
}

} // namespace
