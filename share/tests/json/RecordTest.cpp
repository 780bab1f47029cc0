/*
 * Checks how records, lists and nested values move between C++ types and JSON, both straight from
 * text and by way of a tree built with parse_value. Tables of Case rows go through expect_both,
 * which compares text_outcome and tree_outcome with the wanted result. Where the two roads word a
 * fault differently, or one road is enough, a test calls those helpers directly. Valid input is
 * compared as values, and written output as exact strings, so field order and spacing count.
 */
#include <span>

#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;
namespace json = storvane::json;

namespace {

// The column matters only when message is set; rows that read may leave it at 0.
struct Case {
    std::string_view text;
    std::string message; // empty: the text reads
    std::size_t column = 0;
};

// Both roads agree on the outcome; the text road adds the position.
template <class T> void expect_both(std::span<Case const> cases) {
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        if (c.message.empty()) {
            EXPECT_EQ(text_outcome<T>(c.text), "ok");
            EXPECT_EQ(tree_outcome<T>(c.text), "ok");
        } else {
            EXPECT_EQ(text_outcome<T>(c.text), at(c.message, c.column));
            EXPECT_EQ(tree_outcome<T>(c.text), c.message);
        }
    }
}

TEST(JsonRecords, ObjectAndArrayForms) {
    Money const expected{1250, "USD"};
    EXPECT_EQ(json::to_json(expected), R"({"amount_minor":1250,"currency":"USD"})");
    // The texts differ in ways that must not matter: key order, blanks, the array form, escaped
    // keys. An unknown key may even repeat, as `note` does. Key matching is case-sensitive, so
    // `Amount_minor` is unknown and its string value raises no type error.
    for (std::string_view text : {
             R"({"amount_minor":1250,"currency":"USD"})",
             R"({"currency":"USD","amount_minor":1250})",
             R"( { "currency" : "USD" ,
                   "amount_minor" : 1250 } )",
             R"([1250,"USD"])",
             R"({"amount_minor":1250,"note":[1,{"x":null}],"currency":"USD","note":{}})",
             R"({"Amount_minor":"x","amount_minor":1250,"currency":"USD"})",
             R"({"amount\u005fminor":1250,"\u0063urrency":"USD"})",
         }) {
        SCOPED_TRACE(std::string(text));
        auto text_read = json::parse<Money>(text);
        // A failed ASSERT leaves the test, so the dereference below is reached only with a value.
        ASSERT_TRUE(text_read) << text_read.error().to_string();
        EXPECT_EQ(*text_read, expected);
        auto tree = json::parse_value(text);
        ASSERT_TRUE(tree);
        auto tree_read = json::read_tree<Money>(*tree);
        ASSERT_TRUE(tree_read) << tree_read.error().to_string();
        EXPECT_EQ(*tree_read, expected);
    }
}

TEST(JsonRecords, RefusalsOnBothRoads) {
    // The column depends on the fault. A repeated key is reported where reading stands before its
    // colon: 28 at the closing quote in the second row, 29 when a blank follows it in the third. A
    // missing field or a short array is reported at the closing bracket. A scalar of the wrong
    // type is consumed first, so `5.0` in columns 17 to 19 gives 19; a list is refused before its
    // `[`, so `[1]` at column 17 gives 16.
    static Case const cases[] = {
        {R"({"amount_minor":1,"amount_minor":2,"currency":"USD"})", "duplicate field `amount_minor`", 32},
        {R"({"currency":"USD","currency":"EUR","amount_minor":5})", "duplicate field `currency`", 28},
        {R"({"currency":"USD","currency" :"EUR"})", "duplicate field `currency`", 29},
        {"{}", "missing field `amount_minor`", 2},
        {R"({"amount_minor":5})", "missing field `currency`", 18},
        {R"({"Currency":"USD","amount_minor":1})", "missing field `currency`", 35},
        {R"({"Amount_Minor":5,"currency":"USD"})", "missing field `amount_minor`", 35},
        {"[5]", "invalid length 1, expected struct Money with 2 elements", 3},
        {"[]", "invalid length 0, expected struct Money with 2 elements", 2},
        {"null", "invalid type: null, expected struct Money", 4},
        {R"("5")", R"(invalid type: string "5", expected struct Money)", 3},
        {"5", "invalid type: integer `5`, expected struct Money", 1},
        {R"({"amount_minor":5.0,"currency":"USD"})", "invalid type: floating point `5.0`, expected i64", 19},
        {R"({"amount_minor":"12","currency":"USD"})", R"(invalid type: string "12", expected i64)", 20},
        {R"({"amount_minor":[1],"currency":"USD"})", "invalid type: sequence, expected i64", 16},
        {R"({"amount_minor":1,"currency":null})", "invalid type: null, expected a string", 33},
        {R"({"amount_minor":9223372036854775808,"currency":"USD"})",
         "invalid value: integer `9223372036854775808`, expected i64", 35},
        // The first fault ends the read: a bad value before a repeated key.
        {R"({"amount_minor":true,"amount_minor":1})", "invalid type: boolean `true`, expected i64", 20},
    };
    expect_both<Money>(cases);

    // A record of one field and one with an optional field.
    static Case const single[] = {
        {"[]", "invalid length 0, expected struct Single with 1 element", 2},
        {"[7]", "", 0},
    };
    expect_both<Single>(single);
    // An optional field may be absent from the object form, but the array form goes by position,
    // so `["a"]` is too short and needs an explicit null. A null still counts as the field having
    // been seen: a second `note` after `"note":null` is a duplicate.
    static Case const profile[] = {
        {R"({"name":"a"})", "", 0},
        {R"({"name":"a","note":null})", "", 0},
        {R"(["a",null])", "", 0},
        {R"(["a","n"])", "", 0},
        {R"(["a"])", "invalid length 1, expected struct Profile with 2 elements", 5},
        {R"({"note":null,"note":"x","name":"a"})", "duplicate field `note`", 19},
        {R"({"note":"x"})", "missing field `name`", 12},
        {R"({"name":"a","note":5})", "invalid type: integer `5`, expected a string", 20},
    };
    expect_both<Profile>(profile);
}

TEST(JsonRecords, SurplusElements) {
    // The text road refuses a surplus element where it stands; a tree
    // counts the elements.
    EXPECT_EQ(text_outcome<Money>(R"([5, "USD", 7])"), at("trailing characters", 12));
    // After the last field a comma followed by `]` is a trailing comma, while any other byte there
    // that is neither `,` nor `]` is expected to give "trailing characters", like the `}` in the
    // next check.
    EXPECT_EQ(text_outcome<Money>(R"([5,"USD",])"), at("trailing comma", 10));
    EXPECT_EQ(text_outcome<Money>(R"([5,"USD"})"), at("trailing characters", 9));
    EXPECT_EQ(text_outcome<Money>(R"([5,"USD")"), at("EOF while parsing a list", 8));
    // Here an element is still due, so the missing comma gets the separator message, at the quote
    // in column 4. Likewise `[5,]` below reports the comma and not a length of 1.
    EXPECT_EQ(text_outcome<Money>(R"([5 "USD"])"), at("expected `,` or `]`", 4));
    EXPECT_EQ(text_outcome<Money>(R"([5,])"), at("trailing comma", 4));
    EXPECT_EQ(tree_outcome<Money>(R"([5, "USD", 7])"), "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(tree_outcome<Single>("[1,2]"), "invalid length 2, expected 1 element in sequence");
    // The arguments mode changes the wording for the same surplus; the length is still the full
    // count of 3.
    EXPECT_EQ(tree_outcome<Money>(R"([5, "USD", 7])", json::Tree::arguments),
              "invalid length 3, expected fewer elements in array");
}

TEST(JsonRecords, OptionalFieldsAreWrittenAsNull) {
    // Writing keeps the key of an empty optional, yet reading takes a missing key and a null alike
    // as nullopt, so both forms compare equal to absent.
    Profile const absent{"a", std::nullopt};
    Profile const present{"a", "n"};
    EXPECT_EQ(json::to_json(absent), R"({"name":"a","note":null})");
    EXPECT_EQ(json::to_json(present), R"({"name":"a","note":"n"})");
    EXPECT_EQ(json::parse<Profile>(R"({"name":"a"})").value(), absent);
    EXPECT_EQ(json::parse<Profile>(R"({"name":"a","note":null})").value(), absent);
    EXPECT_EQ(json::parse<Profile>(R"({"note":"n","name":"a"})").value(), present);
}

TEST(JsonRecords, NestedValuesOnBothRoads) {
    Envelope value;
    value.id = *storvane::uuid::Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
    value.at = *storvane::time::parse_rfc3339("2024-05-01T12:30:00.5Z");
    value.ids = {1, -2, 3};
    value.price = Money{1250, "USD"};
    value.scope = Scope::write;
    // The two tagged types differ in shape: notification puts its payload under `data` beside
    // `type`, while event places the payload's fields next to `type` in one object. The half
    // second parsed above is written with three digits, as `.500`.
    value.notification = StoreActionRequired{7, "payment"};
    value.event = Transfer{5, std::nullopt};
    std::string const written = json::to_json(value);
    EXPECT_EQ(written,
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","at":"2024-05-01T12:30:00.500Z",)"
              R"("ids":[1,-2,3],"price":{"amount_minor":1250,"currency":"USD"},"scope":"write",)"
              R"("notification":{"type":"store_action_required","data":{"store_id":7,"reason":"payment"}},)"
              R"("event":{"type":"transfer","amount_minor":5,"note":null}})");
    EXPECT_EQ(json::parse<Envelope>(written).value(), value);
    EXPECT_EQ(json::read_tree<Envelope>(json::parse_value(written).value()).value(), value);

    // An error inside a nested value names the nested thing and carries the
    // position where the innermost object read from the text ended.
    std::string const head =
        R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","at":"2024-05-01T12:30:00Z","ids":[],)";
    // The head ends in a comma and leaves the outer object open; the tail supplies the remaining
    // required fields and closes it. Each check puts its fault between or after them, so a column
    // is head.size() plus an offset into the inserted piece.
    std::string const tail =
        R"("scope":"read","notification":{"type":"welcome"},"event":{"type":"settled"}})";
    // In `"price":{}` the inner closing brace is the 10th byte after the head, which gives the
    // offset.
    EXPECT_EQ(text_outcome<Envelope>(head + R"("price":{},)" + tail),
              at("missing field `amount_minor`", head.size() + 10));
    EXPECT_EQ(tree_outcome<Envelope>(head + R"("price":{},)" + tail), "missing field `amount_minor`");
    // The repeated key ends at byte 18 of the inserted piece, and the read stops there, before the
    // tail is looked at. The null for price is accepted.
    EXPECT_EQ(text_outcome<Envelope>(head + R"("price":null,"ids":[])" + tail),
              at("duplicate field `ids`", head.size() + 18));
    EXPECT_EQ(text_outcome<Envelope>(head + R"("price":null})"),
              at("missing field `scope`", head.size() + 13));
    EXPECT_EQ(text_outcome<Envelope>(R"({"ids":[1,"2"]})"),
              at(R"(invalid type: string "2", expected i64)", 13));
    EXPECT_EQ(text_outcome<Envelope>(R"({"ids":null})"), at("invalid type: null, expected a sequence", 11));
    EXPECT_EQ(text_outcome<Envelope>(R"({"ids":{}})"), at("invalid type: map, expected a sequence", 7));
    EXPECT_EQ(text_outcome<Envelope>(R"({"id":5})"),
              at("invalid type: integer `5`, expected a formatted UUID string", 7));
    // The UUID parser's own message is passed on unchanged; the text road adds the column of the
    // string's closing quote, 10.
    EXPECT_EQ(text_outcome<Envelope>(R"({"id":"12"})"),
              at("UUID parsing failed: invalid length: found 2", 10));
    EXPECT_EQ(tree_outcome<Envelope>(R"({"id":"12"})"), "UUID parsing failed: invalid length: found 2");
    EXPECT_EQ(text_outcome<Envelope>(R"({"at":"2024-13-01T12:30:00Z"})"), at("input is out of range", 28));
    EXPECT_EQ(tree_outcome<Envelope>(R"({"at":"2024-05-01T12:30:00"})"), "premature end of input");
    EXPECT_EQ(text_outcome<Envelope>(R"({"at":1})"),
              at("invalid type: integer `1`, expected an RFC 3339 formatted date and time string", 7));
    // An internally tagged payload is read once its object is complete; the
    // error takes the position where the enclosing object ends.
    EXPECT_EQ(text_outcome<Envelope>(R"({"event":{"type":"adjusted"}})"), at("missing field `reason`", 29));
    // The blank moves the outer brace from column 29 to 30, and the reported column with it,
    // though the inner object still ends at 28.
    EXPECT_EQ(text_outcome<Envelope>(R"({"event":{"type":"adjusted"} })"), at("missing field `reason`", 30));
}

TEST(JsonRecords, Lists) {
    EXPECT_EQ(json::parse<std::vector<std::int64_t>>("[]").value(), std::vector<std::int64_t>{});
    // The extra parentheses around the expected vector keep the macro from splitting its arguments
    // at the comma inside the braces.
    EXPECT_EQ(json::parse<std::vector<std::int64_t>>(" [ 1 , -2 ] ").value(),
              (std::vector<std::int64_t>{1, -2}));
    EXPECT_EQ(json::to_json(std::vector<std::int64_t>{}), "[]");
    EXPECT_EQ(json::to_json(std::vector<Scope>{Scope::read, Scope::write}), R"(["read","write"])");
    // A map is refused before its brace is consumed, hence column 0 for `{}`, while null is read
    // to its end, hence 4.
    static Case const cases[] = {
        {"null", "invalid type: null, expected a sequence", 4},
        {"{}", "invalid type: map, expected a sequence", 0},
        {R"([1, "2"])", R"(invalid type: string "2", expected i64)", 7},
        {"[1.5]", "invalid type: floating point `1.5`, expected i64", 4},
    };
    expect_both<std::vector<std::int64_t>>(cases);
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[1,]"), at("trailing comma", 4));
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[1 2]"), at("expected `,` or `]`", 4));
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[1"), at("EOF while parsing a list", 2));
    // One list may mix array and object forms of a record. The error points at the inner closing
    // brace, column 27.
    EXPECT_EQ(text_outcome<std::vector<Money>>(R"([[1,"a"],{"amount_minor":2}])"),
              at("missing field `currency`", 27));
}

} // namespace
