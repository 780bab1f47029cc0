#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "database/ColumnValues.h"
#include "database/JsonColumn.h"
#include "domain/Payloads.h"
#include "support/Expected.h"

using namespace storvane;
using namespace storvane::testing;
using database::StoreError;

namespace {

class JsonColumn : public ::testing::Test {
  protected:
    // The subject that read_json_column finds in conversation 7, whose
    // subject_json holds `text` (or NULL).
    database::StoreResult<std::optional<domain::ConversationSubject>> read(std::optional<std::string> text) {
        ok(store.connection().execute("INSERT INTO conversation_projection (conversation_id, subject_json, "
                                      "context_json) VALUES (7, ?1, '{}')",
                                      text));
        return read_conversation(7);
    }

    database::StoreResult<std::optional<domain::ConversationSubject>> read_conversation(std::int64_t id) {
        auto query = ok(store.connection().prepare(
            "SELECT subject_json FROM conversation_projection WHERE conversation_id = ?1", id));
        return database::read_json_column(query, domain::parse_conversation_subject_column);
    }

    ProjectionStore store;
};

TEST_F(JsonColumn, WithoutARowGivesNoValue) {
    EXPECT_EQ(ok(read_conversation(7)), std::nullopt);
}

TEST_F(JsonColumn, AcceptsTrailingBlanks) {
    EXPECT_EQ(ok(read("{\"type\":\"user_bills\"}\n \t\r")),
              domain::ConversationSubject{domain::conversation_subject::UserBills{}});
}

TEST_F(JsonColumn, RefusesTrailingText) {
    auto subject = read(R"({"type":"user_bills"} x)");
    ASSERT_FALSE(subject);
    EXPECT_TRUE(subject.error().message.starts_with("trailing characters")) << subject.error().message;
}

TEST_F(JsonColumn, RefusesAValueThatIsNotText) {
    ok(store.connection().execute("INSERT INTO conversation_projection (conversation_id, subject_json, "
                                  "context_json) VALUES (7, ?1, '{}')",
                                  std::int64_t{5}));
    auto subject = read_conversation(7);
    ASSERT_FALSE(subject);
    EXPECT_EQ(subject.error().message, "column 0 (subject_json) holds INTEGER, not TEXT");
}

TEST(ColumnTime, WritesTheOffsetAndTheFewestFractionDigits) {
    time::Timestamp const second{1'714'557'600, 0};
    EXPECT_EQ(database::column_time_text(second), "2024-05-01T10:00:00+00:00");
    EXPECT_EQ(database::column_time_text({second.seconds, 500'000'000}), "2024-05-01T10:00:00.500+00:00");
    EXPECT_EQ(database::column_time_text({second.seconds, 1'000}), "2024-05-01T10:00:00.000001+00:00");
    EXPECT_EQ(database::column_time_text({second.seconds, 7}), "2024-05-01T10:00:00.000000007+00:00");
}

TEST(EnumColumn, TakesTheExactNameOnly) {
    EXPECT_EQ(ok(database::parse_enum_column<domain::UserRole>("supplier")), domain::UserRole::supplier);
    for (auto text : {"Merchant", "merchant ", "", "owner"})
        EXPECT_EQ(database::parse_enum_column<domain::UserRole>(text).error(),
                  StoreError("Matching variant not found"))
            << text;
}

TEST(UserIdColumn, GivesTheParsersReason) {
    EXPECT_EQ(ok(database::parse_user_id_column(id_text(7))), id(7));
    auto refused = database::parse_user_id_column("user-7");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, uuid::Uuid::parse("user-7").error());
}

} // namespace
