/*
 * Pins down how two tagged unions, Notification and BillEvent, are written to JSON and read back.
 * Notification keeps its payload under a `data` key beside the `type` tag, while BillEvent puts
 * the payload's own fields next to the tag. A value can be read straight from the text or through
 * a parsed tree, and the tests compare the two roads, which may differ in wording, in positions
 * and sometimes in what they accept. Accepted forms go through expect_reads_as; refusals sit in
 * tables handed to expect_roads, with text_outcome for inputs checked on the text road alone.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;
namespace json = storvane::json;

namespace {

// Reads the texts straight and through a tree, and expects the same value from both. The views
// must stay valid for the whole call: the round-trip tests pass the temporary string of to_json,
// which lives until the end of the calling statement. A failed ASSERT leaves only this helper, so
// the remaining texts are skipped while the calling test goes on.
template <class T> void expect_reads_as(std::initializer_list<std::string_view> texts, T const& expected) {
    for (std::string_view text : texts) {
        // Puts the text into the failure messages, since a failed comparison of two values would
        // not say which input caused it.
        SCOPED_TRACE(std::string(text));
        auto read = json::parse<T>(text);
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_TRUE(*read == expected);
        // Building the tree has to succeed before the value can be read from it, so only
        // well-formed JSON may be passed in.
        auto tree = json::read_tree<T>(json::parse_value(text).value());
        ASSERT_TRUE(tree) << tree.error().to_string();
        EXPECT_TRUE(*tree == expected);
    }
}

// Alternatives without fields are written as the tag alone, with no `data` key and no null. The
// exact strings also fix the key order: the tag comes before the payload, so a reader knows the
// alternative before it meets the fields.
TEST(JsonTagged, WrittenWithTheTagFirst) {
    EXPECT_EQ(json::to_json(Notification{Welcome{}}), R"({"type":"welcome"})");
    EXPECT_EQ(json::to_json(Notification{UserDisabled{"x"}}),
              R"({"type":"user_disabled","data":{"reason":"x"}})");
    // BillEvent has no wrapper around its fields: `amount_minor` and `note` stand at the same
    // level as `type`.
    EXPECT_EQ(json::to_json(BillEvent{Settled{}}), R"({"type":"settled"})");
    EXPECT_EQ(json::to_json(BillEvent{Transfer{5, "n"}}),
              R"({"type":"transfer","amount_minor":5,"note":"n"})");
    // The tag can be had without writing the value, and it is the same snake_case name that
    // appears in the JSON.
    EXPECT_EQ(json::wire_tag(Notification{StoreActionRequired{}}), "store_action_required");
    // What is written reads back as the same value.
    for (Notification const& n : {Notification{Welcome{}}, Notification{UserDisabled{"a\"b"}},
                                  Notification{StoreActionRequired{-7, ""}}})
        expect_reads_as({json::to_json(n)}, n);
    // The transfer without a note checks that an empty optional survives the round trip as empty,
    // not as an empty string.
    for (BillEvent const& e :
         {BillEvent{Settled{}}, BillEvent{Adjusted{"r"}}, BillEvent{Transfer{1, std::nullopt}}})
        expect_reads_as({json::to_json(e)}, e);
}

TEST(JsonTagged, AdjacentFormsThatRead) {
    // An alternative without fields may leave `data` out or give it as null, on either side of the
    // tag. Unknown keys are skipped whatever they hold, here a nested object. The last text spells
    // the `y` of `type` as an escape, so keys have to be compared after decoding and not by their
    // raw bytes.
    expect_reads_as<Notification>(
        {R"({"type":"welcome"})", R"({"type":"welcome","data":null})", R"({"data":null,"type":"welcome"})",
         R"(["welcome",null])", R"({"type":{"welcome":null}})", R"({"type":"welcome","note":{"x":[1,{}]}})",
         R"( { "t\u0079pe" : "welcome" } )"},
        Notification{Welcome{}});
    // With `data` ahead of `type` the payload has to be kept until the tag says which alternative
    // it belongs to. Unknown keys are skipped both beside the tag and inside the payload. The
    // two-element array gives the tag first and the payload second, and the tag itself may be a
    // single-key object holding null.
    expect_reads_as<Notification>(
        {R"({"type":"user_disabled","data":{"reason":"x"}})",
         R"({"data":{"reason":"x"},"type":"user_disabled"})", R"(["user_disabled",{"reason":"x"}])",
         R"({"type":{"user_disabled":null},"data":{"reason":"x"}})",
         R"({"id":1,"type":"user_disabled","note":[1,2],"data":{"reason":"x","extra":true}})",
         R"({"data":{"extra":[{}],"reason":"x"},"note":null,"type":"user_disabled","more":1})"},
        Notification{UserDisabled{"x"}});
}

// Each row holds the input, the outcome on the text road and the outcome on the tree road, where
// `ok` means that the value was read. The tree road gives no positions, as the text is gone by
// then. Two rows are refused from text yet read from a tree: a tag object holding an empty map,
// and an array whose tag is the position 0.
TEST(JsonTagged, AdjacentRefusals) {
    // The names come in the order of their positions, and the messages repeat that order, so
    // reordering the alternatives changes both these texts and what a numeric tag means.
    std::string const one_of = "expected one of `welcome`, `user_disabled`, `store_action_required`";
    // The number given to `at` is the column of the last character taken in when the error arose.
    // In the row with `data` twice the first payload ends at column 45, the comma is 46 and the
    // second key fills 47 to 52, so the duplicate is reported at 52, before its value is looked
    // at. A wrong number is reported at its last digit, 40 for `5` and 42 for `2.5`, whereas a
    // wrong object or array is reported before its opening bracket, as with 25 for an empty map
    // starting at 26.
    static RoadCase const cases[] = {
        // Keys.
        {"{}", at("missing field `type`", 2), "missing field `type`"},
        {R"({"data":null})", at("missing field `type`", 13), "missing field `type`"},
        {R"({"data":{"reason":"x"}})", at("missing field `type`", 23), "missing field `type`"},
        {R"({"Type":"welcome"})", at("missing field `type`", 18), "missing field `type`"},
        {R"({"type":"user_disabled"})", at("missing field `data`", 24), "missing field `data`"},
        {R"({"type":"user_disabled","type":"welcome","data":null})", at("duplicate field `type`", 30),
         "duplicate field `type`"},
        {R"({"type":"user_disabled","data":{"reason":"x"},"data":{}})", at("duplicate field `data`", 52),
         "duplicate field `data`"},
        {R"({"data":null,"data":null,"type":"welcome"})", at("duplicate field `data`", 19),
         "duplicate field `data`"},
        {R"({"type":"welcome","data":null,"type":"welcome"})", at("duplicate field `type`", 36),
         "duplicate field `type`"},
        // The tag.
        {R"({"type":"Welcome"})", at("unknown variant `Welcome`, " + one_of, 17),
         "unknown variant `Welcome`, " + one_of},
        {R"({"type":{"welcome":1}})", at("invalid type: integer `1`, expected unit", 20),
         "invalid type: integer `1`, expected unit"},
        {R"({"type":{"welcome":{}}})", at("invalid type: map, expected unit", 19), "ok"},
        {R"({"type":{}})", at("expected value", 10), "invalid value: map, expected map with a single key"},
        {R"({"type":{"welcome":null,"x":1}})", at("expected value", 24),
         "invalid value: map, expected map with a single key"},
        {R"({"type":5})", at("expected value", 9), "invalid type: integer `5`, expected string or map"},
        {R"({"type":null})", at("expected value", 9), "invalid type: null, expected string or map"},
        {R"({"type":["welcome"]})", at("expected value", 9),
         "invalid type: sequence, expected string or map"},
        // The payload.
        {R"({"type":"welcome","data":{}})",
         at("invalid type: map, expected unit variant Notification::Welcome", 25),
         "invalid type: map, expected unit variant Notification::Welcome"},
        {R"({"data":{},"type":"welcome"})",
         at("invalid type: map, expected unit variant Notification::Welcome", 28),
         "invalid type: map, expected unit variant Notification::Welcome"},
        {R"({"type":"user_disabled","data":null})",
         at("invalid type: null, expected struct variant Notification::UserDisabled", 35),
         "invalid type: null, expected struct variant Notification::UserDisabled"},
        {R"({"type":"user_disabled","data":[ "x" ]})",
         at("invalid type: sequence, expected struct variant Notification::UserDisabled", 31),
         "invalid type: sequence, expected struct variant Notification::UserDisabled"},
        {R"({"data":["x"],"type":"user_disabled"})",
         at("invalid type: sequence, expected struct variant Notification::UserDisabled", 37),
         "invalid type: sequence, expected struct variant Notification::UserDisabled"},
        {R"({"type":"store_action_required","data":5})",
         at("invalid type: integer `5`, expected struct variant Notification::StoreActionRequired", 40),
         "invalid type: integer `5`, expected struct variant Notification::StoreActionRequired"},
        {R"({"type":"store_action_required","data":-5})",
         at("invalid type: integer `-5`, expected struct variant Notification::StoreActionRequired", 41),
         "invalid type: integer `-5`, expected struct variant Notification::StoreActionRequired"},
        {R"({"type":"store_action_required","data":2.5})",
         at("invalid type: floating point `2.5`, expected struct variant Notification::StoreActionRequired",
            42),
         "invalid type: floating point `2.5`, expected struct variant Notification::StoreActionRequired"},
        {R"({"type":"user_disabled","data":{}})", at("missing field `reason`", 33), "missing field `reason`"},
        {R"({"data":{},"type":"user_disabled"})", at("missing field `reason`", 34), "missing field `reason`"},
        {R"({"type":"user_disabled","data":{"reason":"x","reason":"x"}})", at("duplicate field `reason`", 53),
         "duplicate field `reason`"},
        {R"({"data":{"reason":1},"type":"user_disabled"})",
         at("invalid type: integer `1`, expected a string", 44),
         "invalid type: integer `1`, expected a string"},
        // A payload error comes before a later repeated key.
        {R"({"type":"user_disabled","data":{},"type":"x"})", at("missing field `reason`", 33),
         "missing field `reason`"},
        // The array form.
        {"[]", at("invalid length 0, expected adjacently tagged enum Notification", 2),
         "invalid length 0, expected adjacently tagged enum Notification"},
        {R"(["welcome"])", at("invalid length 1, expected adjacently tagged enum Notification", 11),
         "invalid length 1, expected adjacently tagged enum Notification"},
        {R"(["welcome",null,1])", at("trailing characters", 17),
         "invalid length 3, expected 2 elements in sequence"},
        {R"(["welcome",{}])", at("invalid type: map, expected unit variant Notification::Welcome", 11),
         "invalid type: map, expected unit variant Notification::Welcome"},
        {R"([{"welcome":null},null])", at("invalid type: map, expected variant identifier", 1),
         "invalid type: map, expected variant identifier"},
        {"[0,null]", at("invalid type: integer `0`, expected variant identifier", 2), "ok"},
        {"[3,null]", at("invalid type: integer `3`, expected variant identifier", 2),
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"[-1,null]", at("invalid type: integer `-1`, expected variant identifier", 3),
         "invalid type: integer `-1`, expected variant identifier"},
        {R"(["nope",null])", at("unknown variant `nope`, " + one_of, 7), "unknown variant `nope`, " + one_of},
        // Neither an object nor an array.
        {"null", at("invalid type: null, expected adjacently tagged enum Notification", 4),
         "invalid type: null, expected adjacently tagged enum Notification"},
        {R"("welcome")",
         at(R"(invalid type: string "welcome", expected adjacently tagged enum Notification)", 9),
         R"(invalid type: string "welcome", expected adjacently tagged enum Notification)"},
    };
    // The place of a payload error depends on key order. With the tag first, an empty payload for
    // `user_disabled` fails at column 33, its own closing brace. With `data` first, the payload is
    // only read once the tag is known, and the same error is reported at 34, the closing brace of
    // the whole object.
    expect_roads<Notification>(cases);
    // Cut-off or malformed text yields no tree, so these inputs are checked on the text road
    // alone. The column at the end of input is that of the last character present: 31 is the colon
    // after `data`.
    EXPECT_EQ(text_outcome<Notification>(R"({"type":"user_disabled","data":)"),
              at("EOF while parsing a value", 31));
    EXPECT_EQ(text_outcome<Notification>(R"({"type":)"), at("EOF while parsing a value", 8));
    EXPECT_EQ(text_outcome<Notification>(R"({"type" "welcome"})"), at("expected `:`", 9));
}

TEST(JsonTagged, InternalFormsThatRead) {
    // Fields may come before the tag, so those met early are kept until the alternative is known.
    // In the array form the tag is followed by the fields themselves, not by a payload object.
    expect_reads_as<BillEvent>({R"({"type":"adjusted","reason":"r"})", R"({"reason":"r","type":"adjusted"})",
                                R"(["adjusted","r"])", R"({"x":[1],"reason":"r","y":{},"type":"adjusted"})"},
                               BillEvent{Adjusted{"r"}});
    // Extra keys are ignored in the object form even when the alternative has no fields. The array
    // form is stricter: the refusals below include `settled` followed by one element.
    expect_reads_as<BillEvent>(
        {R"({"type":"settled"})", R"({"type":"settled","note":[1,2]})", R"(["settled"])"},
        BillEvent{Settled{}});
    // A missing `note` reads as empty in the object form, where fields are found by name. The
    // array form finds them by place and needs the explicit null; without it the payload has one
    // element where two are expected.
    expect_reads_as<BillEvent>({R"({"type":"transfer","amount_minor":3})", R"(["transfer",3,null])",
                                R"({"note":null,"amount_minor":3,"type":"transfer"})"},
                               BillEvent{Transfer{3, std::nullopt}});
    // A tag given as its position is read from a tree only.
    auto by_position = json::read_tree<BillEvent>(json::parse_value(R"({"type":1,"reason":"r"})").value());
    // Positions count from 0, so 1 picks `adjusted`, the second alternative.
    ASSERT_TRUE(by_position);
    EXPECT_TRUE(*by_position == BillEvent{Adjusted{"r"}});
}

// Lengths in the array form count the payload without the tag: `["settled",1]` has length 1 here,
// while the adjacent form counts the tag too and calls `["welcome",null,1]` length 3. An empty
// array is reported as a missing `type`, not as a wrong length. Errors in the tag keep their
// column, because they are found while the text is still being read.
TEST(JsonTagged, InternalRefusals) {
    // There are three alternatives, so the tree road takes positions 0 to 2 and refuses 3 with the
    // allowed range, while the text road refuses a number of either kind as the wrong type.
    std::string const one_of = "expected one of `settled`, `adjusted`, `transfer`";
    // A payload read at the top of the text, once the whole value has been
    // read, has no position.
    static RoadCase const cases[] = {
        {"{}", at("missing field `type`", 2), "missing field `type`"},
        {"[]", at("missing field `type`", 2), "missing field `type`"},
        {R"({"Type":"settled"})", at("missing field `type`", 18), "missing field `type`"},
        {R"({"type":"settled","type":"settled"})", at("duplicate field `type`", 24),
         "duplicate field `type`"},
        {R"({"type":"adjsted"})", at("unknown variant `adjsted`, " + one_of, 17),
         "unknown variant `adjsted`, " + one_of},
        {R"({"type":3})", at("invalid type: integer `3`, expected variant identifier", 9),
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"type":0})", at("invalid type: integer `0`, expected variant identifier", 9), "ok"},
        {R"({"type":-1})", at("invalid type: integer `-1`, expected variant identifier", 10),
         "invalid type: integer `-1`, expected variant identifier"},
        {R"({"type":{"settled":null}})", at("invalid type: map, expected variant identifier", 8),
         "invalid type: map, expected variant identifier"},
        {R"({"type":null})", at("invalid type: null, expected variant identifier", 12),
         "invalid type: null, expected variant identifier"},
        {R"([{"settled":null}])", at("invalid type: map, expected variant identifier", 1),
         "invalid type: map, expected variant identifier"},
        {R"(["settled",1])", "invalid length 1, expected 0 elements in sequence",
         "invalid length 1, expected 0 elements in sequence"},
        {R"(["settled",1,[]])", "invalid length 2, expected 0 elements in sequence",
         "invalid length 2, expected 0 elements in sequence"},
        {R"({"type":"adjusted"})", "missing field `reason`", "missing field `reason`"},
        {R"({"type":"adjusted","reason":5})", "invalid type: integer `5`, expected a string",
         "invalid type: integer `5`, expected a string"},
        {R"({"type":"adjusted","reason":"a","reason":"b"})", "duplicate field `reason`",
         "duplicate field `reason`"},
        {R"(["transfer",5])", "invalid length 1, expected struct variant BillEvent::Transfer with 2 elements",
         "invalid length 1, expected struct variant BillEvent::Transfer with 2 elements"},
        {R"(["adjusted"])", "invalid length 0, expected struct variant BillEvent::Adjusted with 1 element",
         "invalid length 0, expected struct variant BillEvent::Adjusted with 1 element"},
        {R"(["transfer",5,null,1])", "invalid length 3, expected 2 elements in sequence",
         "invalid length 3, expected 2 elements in sequence"},
        {"null", at("invalid type: null, expected internally tagged enum BillEvent", 4),
         "invalid type: null, expected internally tagged enum BillEvent"},
        {"5", at("invalid type: integer `5`, expected internally tagged enum BillEvent", 1),
         "invalid type: integer `5`, expected internally tagged enum BillEvent"},
        {R"("settled")",
         at(R"(invalid type: string "settled", expected internally tagged enum BillEvent)", 9),
         R"(invalid type: string "settled", expected internally tagged enum BillEvent)"},
        {R"({"type":"settled","x":[1,]})", at("trailing comma", 26), "syntax: " + at("trailing comma", 26)},
    };
    // The last row has broken syntax inside an unknown key. Skipped values are still parsed, so
    // the text road fails at column 26, and the tree road fails with the same message while
    // building the tree, which the `syntax:` prefix marks.
    expect_roads<BillEvent>(cases);
    // Nested in a record or a list, the payload's error takes the position
    // where the enclosing value ends.
    EXPECT_EQ(text_outcome<std::vector<BillEvent>>(R"([{"type":"adjusted"}])"),
              at("missing field `reason`", 21));
    // The inner object closes at column 20. Column 21 is the closing bracket in the text above and
    // the comma in this one, so a following element does not move the error.
    EXPECT_EQ(text_outcome<std::vector<BillEvent>>(R"([{"type":"adjusted"},{"type":"settled"}])"),
              at("missing field `reason`", 21));
}

} // namespace
