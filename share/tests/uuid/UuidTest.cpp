/*
 * Checks which spellings of a UUID are read, the one spelling that is written, and the exact
 * reason given for a refusal. Text goes to Uuid::parse directly first, and then through the JSON
 * readers, which add a prefix and, when reading from text, a position.
 */
#include "uuid/Uuid.h"

#include <gtest/gtest.h>

#include "json/Json.h"

using storvane::uuid::Uuid;
namespace json = storvane::json;

namespace {

constexpr std::string_view canonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, EveryAcceptedFormIsTheSameIdentifier) {
    auto const expected = Uuid::parse(canonical);
    ASSERT_TRUE(expected);
    // The first and last bytes show that the digits are stored in the order they are written.
    EXPECT_EQ(expected->bytes[0], 0x67);
    EXPECT_EQ(expected->bytes[15], 0xc8);
    // Letter case does not matter in the digits, but the `urn:uuid:` prefix has to be lower case,
    // as a refusal below shows.
    for (std::string_view text : {
             "67e55044-10b1-426f-9247-bb680e5fe0c8",
             "67E55044-10B1-426F-9247-BB680E5FE0C8",
             "67e55044-10B1-426f-9247-bB680e5Fe0c8",
             "67e5504410b1426f9247bb680e5fe0c8",
             "67E5504410B1426F9247BB680E5FE0C8",
             "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
             "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
             "urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8",
         }) {
        auto id = Uuid::parse(text);
        ASSERT_TRUE(id) << text << ": " << id.error();
        EXPECT_EQ(*id, *expected) << text;
        // Always written in the lower-case grouped form.
        EXPECT_EQ(id->to_string(), canonical);
    }
    EXPECT_EQ(json::to_json(*expected), "\"" + std::string(canonical) + "\"");
    EXPECT_TRUE(Uuid::parse("00000000-0000-0000-0000-000000000000")->is_nil());
    EXPECT_FALSE(expected->is_nil());
}

TEST(Uuid, RefusalsGiveTheirReason) {
    struct Case {
        std::string_view text;
        std::string_view reason;
    };
    // Wrong characters are reported ahead of wrong grouping. Their positions count from 1 and
    // include the prefix, so the `g` at 36 moves to 45 behind the nine characters of `urn:uuid:`.
    // A multi-byte character is quoted whole. Without hyphens a wrong digit count is a length
    // error; braces and the URN prefix require the grouped form, so 32 plain digits inside them
    // count as one group. Groups are numbered from 0 and the first wrong one is named: two hyphens
    // in a row make group 1 empty.
    Case const cases[] = {
        {"", "invalid length: found 0"},
        {"67e5504410b1426f9247bb680e5fe0c", "invalid length: found 31"},
        {"67e5504410b1426f9247bb680e5fe0c8a", "invalid length: found 33"},
        {" 67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found ` ` at 1"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c8 ", "invalid character: found ` ` at 37"},
        {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c\xC3\xA9", "invalid character: found `\xC3\xA9` at 36"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0cg}", "invalid character: found `g` at 37"},
        {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 45"},
        {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `U` at 1"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `{` at 1"},
        {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
        {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
        {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
        {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8", "invalid group count: expected 5, found 1"},
        {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
        {"67e55044-10b-1426f-9247-bb680e5fe0c8", "invalid group length in group 1: expected 4, found 3"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c80", "invalid group length in group 4: expected 12, found 13"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c}", "invalid group length in group 4: expected 12, found 11"},
        {"67e55044--10b1-426f-9247bb680e5fe0c8", "invalid group length in group 1: expected 4, found 0"},
    };
    for (auto const& c : cases) {
        auto id = Uuid::parse(c.text);
        ASSERT_FALSE(id) << c.text;
        EXPECT_EQ(id.error(), c.reason) << c.text;
    }
}

TEST(Uuid, ReadFromJson) {
    EXPECT_EQ(json::parse<Uuid>("\"{67e55044-10b1-426f-9247-bb680e5fe0c8}\"").value(),
              *Uuid::parse(canonical));
    // One digit is missing. Column 38 is the closing quote: a space, the opening quote and 35
    // characters come before it.
    auto text = json::parse<Uuid>(R"( "67e55044-10b1-426f-9247-bb680e5fe0c" )");
    ASSERT_FALSE(text);
    EXPECT_EQ(
        text.error().to_string(),
        "UUID parsing failed: invalid group length in group 4: expected 12, found 11 at line 1 column 38");
    // A number is refused for its type, so the UUID parser's prefix does not appear.
    auto tree = json::read_tree<Uuid>(json::parse_value("5").value());
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().to_string(), "invalid type: integer `5`, expected a formatted UUID string");
    EXPECT_EQ(json::parse<Uuid>("null").error().to_string(),
              "invalid type: null, expected a formatted UUID string at line 1 column 4");
}

} // namespace
