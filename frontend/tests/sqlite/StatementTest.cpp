/*
 * Runs prepared statements against a real SQLite file and checks how arguments are bound, what
 * execute returns and which stored kinds the column readers take. The fixture gives a test its own
 * directory, connection and items table. A test either prepares a statement, steps it onto a row
 * and reads columns by zero-based index, or runs it in one call with execute. Failures come back
 * as values with an SQLite result code and a message, so a result is tested for success before
 * error() is read, and ok() unwraps those that have to succeed.
 */
#include <array>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sqlite/Connection.h"
#include "support/Expected.h"
#include "support/TempDirectory.h"

using namespace storvane;
using storvane::testing::ok;

namespace {

class SqliteStatement : public ::testing::Test {
  protected:
    void SetUp() override {
        ok(connection.execute_script("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, note TEXT)"));
    }

    // Declared before the connection because members are built in this order and destroyed in
    // reverse: the directory exists when the file is opened, and the connection is gone before the
    // directory is.
    storvane::testing::TempDirectory directory;
    sqlite::Connection connection = ok(sqlite::Connection::open(directory.file("store.db")));
};

TEST_F(SqliteStatement, BindsNumberedParametersByKind) {
    // The leading zero byte would cut the value short if its length were taken from a terminator;
    // hex(?4) has to give all three bytes, 00FF10.
    std::array<std::byte, 3> bytes{std::byte{0x00}, std::byte{0xff}, std::byte{0x10}};
    // Parameters are matched by number, not by place: ?1, ?2 and ?4 each occur twice but take one
    // argument, so eight arguments fill eleven result columns.
    auto query = ok(
        connection.prepare("SELECT typeof(?1), ?1, typeof(?2), ?2, typeof(?3), typeof(?4), hex(?4), "
                           "typeof(?5), ?6, typeof(?7), typeof(?8)",
                           std::int64_t{-9'007'199'254'740'993}, "zoë", std::nullopt, sqlite::Blob{bytes},
                           std::optional<std::string>{}, std::optional<std::int64_t>{5}, "", sqlite::Blob{}));
    ASSERT_TRUE(ok(query.step()));
    EXPECT_EQ(ok(query.column_text(0)), "integer");
    // The magnitude is 2^53 + 1, which a double cannot hold; a detour through floating point would
    // give ...992 instead.
    EXPECT_EQ(ok(query.column_int64(1)), -9'007'199'254'740'993);
    EXPECT_EQ(ok(query.column_text(2)), "text");
    EXPECT_EQ(ok(query.column_text(3)), "zoë");
    EXPECT_EQ(ok(query.column_text(4)), "null");
    EXPECT_EQ(ok(query.column_text(5)), "blob");
    EXPECT_EQ(ok(query.column_text(6)), "00FF10");
    // An empty optional binds as NULL, just as std::nullopt does for ?3, while the filled one in
    // ?6 binds as its plain value.
    EXPECT_EQ(ok(query.column_text(7)), "null");
    EXPECT_EQ(ok(query.column_int64(8)), 5);
    // Empty text and empty bytes are values, not NULL.
    EXPECT_EQ(ok(query.column_text(9)), "text");
    EXPECT_EQ(ok(query.column_text(10)), "blob");
    // A SELECT without FROM yields exactly one row, so the second step reports the end.
    EXPECT_FALSE(ok(query.step()));
}

TEST_F(SqliteStatement, AllParametersMustBeGiven) {
    // SQLite itself treats an unbound parameter as NULL, so without this check the insert would
    // succeed and quietly store a NULL note.
    auto short_of_one = connection.execute("INSERT INTO items (name, note) VALUES (?1, ?2)", "only one");
    ASSERT_FALSE(short_of_one);
    EXPECT_EQ(short_of_one.error().code, SQLITE_RANGE);
    EXPECT_EQ(short_of_one.error().message, "the statement takes 2 parameters, 1 were given");

    // With ?1 left NULL the comparison would match no row, and the mistake would look like a
    // delete that found nothing.
    auto none = connection.execute("DELETE FROM items WHERE id = ?1");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, SQLITE_RANGE);
}

TEST_F(SqliteStatement, ExecuteReportsTheRowsItChanged) {
    EXPECT_EQ(ok(connection.execute("INSERT INTO items (id, name) VALUES (?1, ?2)", 1, "a")), 1);
    EXPECT_EQ(ok(connection.execute("INSERT INTO items (id, name) VALUES (?1, ?2)", 2, "b")), 1);
    // Id 1 is taken, so OR IGNORE skips the row instead of failing; the count is 0 and not the 1
    // of the insert before.
    EXPECT_EQ(ok(connection.execute("INSERT OR IGNORE INTO items (id, name) VALUES (?1, ?2)", 1, "again")),
              0);
    // There is no WHERE clause, so both inserted rows count.
    EXPECT_EQ(ok(connection.execute("UPDATE items SET note = ?1", "n")), 2);
    EXPECT_EQ(ok(connection.execute("DELETE FROM items WHERE id = ?1", 7)), 0);
}

// Each reader against each kind of stored value: the readers take exactly
// their own kind (and NULL where they say optional).
TEST_F(SqliteStatement, ColumnsAreReadOnlyAsTheirKind) {
    // One column for each SQLite storage class; their order is the order of the flags in
    // Case::accepts.
    auto row = ok(
        connection.prepare("SELECT 42 AS number, 'text' AS word, NULL AS none, 1.5 AS real, X'00' AS bytes"));
    ASSERT_TRUE(ok(row.step()));

    using Reader = std::function<sqlite::Status(sqlite::Statement&, int)>;
    // The readers return different value types. Dropping the value and keeping the error gives
    // them one signature, so that they fit in the same table.
    auto discard = [](auto result) -> sqlite::Status {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    struct Case {
        char const* reader;
        Reader read;
        std::array<bool, 5> accepts; // number, word, none, real, bytes
    };
    Case const cases[] = {
        {"int64",
         [&](auto& s, int i) { return discard(s.column_int64(i)); },
         {true, false, false, false, false}},
        {"optional int64",
         [&](auto& s, int i) { return discard(s.column_optional_int64(i)); },
         {true, false, true, false, false}},
        {"text",
         [&](auto& s, int i) { return discard(s.column_text(i)); },
         {false, true, false, false, false}},
        {"optional text",
         [&](auto& s, int i) { return discard(s.column_optional_text(i)); },
         {false, true, true, false, false}},
        {"null test",
         [&](auto& s, int i) { return discard(s.column_is_null(i)); },
         {true, true, true, true, true}},
    };
    // All reads use the one row stepped to above, so a refused read must leave the statement on
    // its row for the next reader.
    for (auto const& c : cases) {
        for (int index = 0; index < 5; ++index) {
            auto result = c.read(row, index);
            EXPECT_EQ(result.has_value(), c.accepts[index]) << c.reader << " on column " << index;
            if (!result) {
                // SQLite's own column functions would convert, for example 42 to the text "42";
                // here a wrong kind is an error.
                EXPECT_EQ(result.error().code, SQLITE_MISMATCH) << result.error().message;
            }
        }
        // Columns run from 0 to 4, so 5 is the first index past the end and gives a range error,
        // even for the null test.
        auto beyond = c.read(row, 5);
        ASSERT_FALSE(beyond) << c.reader;
        EXPECT_EQ(beyond.error().code, SQLITE_RANGE);
    }

    auto mismatch = row.column_int64(1);
    EXPECT_EQ(mismatch.error().message, "column 1 (word) holds TEXT, not INTEGER");
    EXPECT_EQ(ok(row.column_optional_text(2)), std::nullopt);
    EXPECT_TRUE(ok(row.column_is_null(2)));
    EXPECT_FALSE(ok(row.column_is_null(0)));

    // Once step reports the end there is no current row, so column 0, readable a moment ago, is
    // now a misuse.
    EXPECT_FALSE(ok(row.step()));
    auto after_end = row.column_int64(0);
    ASSERT_FALSE(after_end);
    EXPECT_EQ(after_end.error().code, SQLITE_MISUSE);
}

TEST_F(SqliteStatement, TextThatIsNotUtf8IsRefusedOnReading) {
    // The casts keep the bytes unchecked, so SQLite holds them as TEXT. C3 opens a two-byte
    // sequence whose second byte must lie in 80 to BF, and 28 does not; EDA080 would decode to
    // D800.
    ok(connection.execute_script(
        "INSERT INTO items (id, name, note) VALUES (1, CAST(X'C328' AS TEXT), 'fine'),"
        " (2, 'Zoë 日本 🙂', CAST(X'EDA080' AS TEXT))"));
    auto rows = ok(connection.prepare("SELECT name, note FROM items ORDER BY id"));

    ASSERT_TRUE(ok(rows.step()));
    auto broken = rows.column_text(0);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().code, SQLITE_MISMATCH);
    EXPECT_EQ(broken.error().message, "column 0 (name) holds text that is not valid UTF-8");
    // The view and the optional reader refuse the bytes too; the optional one does not pass them
    // off as NULL.
    EXPECT_FALSE(rows.column_text_view(0));
    EXPECT_FALSE(rows.column_optional_text(0));
    // The refusal concerns one column only: its neighbour stays readable and the statement can
    // step on.
    EXPECT_EQ(ok(rows.column_text(1)), "fine");

    ASSERT_TRUE(ok(rows.step()));
    EXPECT_EQ(ok(rows.column_text(0)), "Zoë 日本 🙂");
    // An encoded surrogate half is not UTF-8 either.
    EXPECT_FALSE(rows.column_optional_text(1));
}

} // namespace
