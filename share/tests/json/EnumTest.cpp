/*
 * Checks how plain enumerations are written as JSON and read back. A value may come as a bare
 * string or as a map with one key, and it is read both straight from text and through a parsed
 * tree, because the two roads differ in what they accept and in the errors they give. The table of
 * refusals goes through expect_roads, which runs text_outcome and tree_outcome on each input; the
 * other cases call one of these or the json functions directly.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;
namespace json = storvane::json;

namespace {

TEST(JsonPlainEnums, WrittenAsTheirWireName) {
    EXPECT_EQ(json::to_json(GroupKind::orders), R"("orders")");
    EXPECT_EQ(json::to_json(Policy::full_conversation), R"("full_conversation")");
    EXPECT_EQ(json::to_json(Fallback::default_), R"("default")");
    EXPECT_EQ(json::wire_name(Scope::write), "write");
    EXPECT_EQ(json::parse<Fallback>(R"("default")").value(), Fallback::default_);
    EXPECT_EQ(json::parse<GroupKind>(R"( {"custom" : null} )").value(), GroupKind::custom);
    // An empty map passes as the payload on the tree road, while the text road refuses the same
    // shape, as the `{"main":{}}` row of the next test shows.
    EXPECT_EQ(json::read_tree<GroupKind>(json::parse_value(R"({"custom":{}})").value()).value(),
              GroupKind::custom);
}

TEST(JsonPlainEnums, NamesAndTheirRefusals) {
    // Columns count from 1. A refused name is placed at its closing quote, so `"Main"` fails at 6
    // and the same name as a key at 7; a refused map or sequence payload is placed at the colon,
    // 8, just before its bracket. A tree outcome starting with "syntax: " comes from parse_value,
    // before the enumeration is read at all, which is why `{"main":null,}` stops at the comma, 13,
    // on one road and at the brace, 14, on the other.
    static RoadCase const cases[] = {
        {R"("main")", "ok", "ok"},
        {R"({"orders":null})", "ok", "ok"},
        {R"("m\u0061in")", "ok", "ok"},
        {R"("Main")", at("unknown variant `Main`, expected one of `main`, `orders`, `custom`", 6),
         "unknown variant `Main`, expected one of `main`, `orders`, `custom`"},
        {R"({"Main":null})", at("unknown variant `Main`, expected one of `main`, `orders`, `custom`", 7),
         "unknown variant `Main`, expected one of `main`, `orders`, `custom`"},
        {R"({"main":{}})", at("invalid type: map, expected unit", 8), "ok"},
        {R"({"main":1})", at("invalid type: integer `1`, expected unit", 9),
         "invalid type: integer `1`, expected unit"},
        {R"({"main":[]})", at("invalid type: sequence, expected unit", 8),
         "invalid type: sequence, expected unit"},
        {"{}", at("expected value", 2), "invalid value: map, expected map with a single key"},
        {R"({"main":null,"orders":null})", at("expected value", 13),
         "invalid value: map, expected map with a single key"},
        {R"({"main":null,})", at("expected value", 13), "syntax: " + at("trailing comma", 14)},
        {"null", at("expected value", 1), "invalid type: null, expected string or map"},
        {"1", at("expected value", 1), "invalid type: integer `1`, expected string or map"},
        {"true", at("expected value", 1), "invalid type: boolean `true`, expected string or map"},
        {R"(["main"])", at("expected value", 1), "invalid type: sequence, expected string or map"},
        {"{1:null}", at("key must be a string", 2), "syntax: " + at("key must be a string", 2)},
        {R"({"main" null})", at("expected `:`", 9), "syntax: " + at("expected `:`", 9)},
        {R"({"main":null)", at("EOF while parsing an object", 12),
         "syntax: " + at("EOF while parsing an object", 12)},
        {R"({"main")", at("EOF while parsing an object", 7),
         "syntax: " + at("EOF while parsing an object", 7)},
        {"{", at("EOF while parsing an object", 1), "syntax: " + at("EOF while parsing an object", 1)},
        {"", at("EOF while parsing a value", 0), "syntax: " + at("EOF while parsing a value", 0)},
    };
    // The type must be spelled out, since the table says nothing of it and the compiler could not
    // deduce it.
    expect_roads<GroupKind>(cases);
}

TEST(JsonPlainEnums, TheListOfExpectedNames) {
    EXPECT_EQ(tree_outcome<Policy>(R"("x")"), "unknown variant `x`, expected `full_conversation`");
    // The wording depends on how many names there are: one stands bare, two are joined by `or`,
    // three are listed after `one of`.
    EXPECT_EQ(tree_outcome<Scope>(R"("owner")"), "unknown variant `owner`, expected `read` or `write`");
    EXPECT_EQ(tree_outcome<GroupKind>(R"("all")"),
              "unknown variant `all`, expected one of `main`, `orders`, `custom`");
    // The name is given as decoded, nothing escaped.
    EXPECT_EQ(tree_outcome<Scope>(R"("a\"b\u00e9")"),
              "unknown variant `a\"b\xC3\xA9`, expected `read` or `write`");
    // The position counts from the start of the whole text, not of the element: `"all"` fills
    // columns 9 to 13.
    EXPECT_EQ(text_outcome<std::vector<Scope>>(R"(["read","all"])"),
              at("unknown variant `all`, expected `read` or `write`", 13));
}

} // namespace
