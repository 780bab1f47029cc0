/*
 * Checks how the JSON arguments of an order upload become typed parameters, and the exact text of
 * each refusal. Helpers build a complete, valid call and let a test add or replace a piece of it;
 * `read` then parses the text and hands the tree to the reader. The tests compare the result with
 * the expected fields, the expected error, or the result of the plain call. Many of them rest on
 * the parser keeping the last of a repeated key, which the first test pins down.
 */
#include <gtest/gtest.h>

#include "mcp/JsonValue.h"
#include "mcp/UploadOrderParameters.h"
#include "time/Timestamp.h"

using namespace storvane;
using namespace storvane::mcp;

namespace {

// Throws on text that is not JSON, so a mistake in a test's own input fails the test and cannot
// pass for a refusal by the reader.
JsonValue value(std::string_view text) {
    auto parsed = parse_json_value(text);
    if (!parsed) throw std::runtime_error(parsed.error().to_string());
    return std::move(*parsed);
}

// Joins the keys in the order in which the object holds them, without sorting, so the string shows
// that order: an object with j before k gives "j;k;".
std::string keys_of(json::Value const& object) {
    std::string keys;
    for (auto const& [key, item] : object.as_object())
        keys += key + ";";
    return keys;
}

constexpr std::string_view address_object =
    R"({"recipient_name":"Ada Byron","line1":"1 Loop Road","line2":null,)"
    R"("city":"Leeds","state_or_region":"West Yorkshire","postal_code":"LS1 1AA",)"
    R"("country_code":"GB"})";

// The arguments with one member of the definition (or the whole definition,
// or a top-level member) written as given.
std::string arguments(std::string_view definition_members = "", std::string_view top = R"("store_id":42,)") {
    // `top` has to bring its own trailing comma, since "message_id" follows it directly. An empty
    // `top` leaves the store id out.
    std::string text = "{";
    text.append(top);
    text.append(R"("message_id":"0190a4c1-2222-7000-8000-000000000001","definition":)");
    text.append(R"({"external_order_id":"A-1001","placed_at":"2024-05-01T10:00:00Z","ship_to":)");
    text.append(address_object);
    // The amounts agree with each other: 2 * 1250 + 500 shipping + 0 tax - 0 discount = 3000.
    text.append(R"(,"lines":[{"sku":"MUG-1","name":"Mug","quantity":2,"unit_price_minor":1250}],)"
                R"("shipping_minor":500,"tax_minor":0,"discount_minor":0,"total_minor":3000)");
    // Extra members go last on purpose. One that repeats a key written above, such as "placed_at",
    // takes the place of the earlier value because the last of a repeated key wins; put first, it
    // would have no effect.
    if (!definition_members.empty()) text.append(",").append(definition_members);
    text.append("}}");
    return text;
}

// Replaces the first occurrence alone. `from` must occur in `text`, as the position found is used
// unchecked.
std::string replaced(std::string const& text, std::string_view from, std::string_view to) {
    auto const at = text.find(from);
    std::string out = text.substr(0, at);
    out.append(to).append(text, at + from.size());
    return out;
}

json::Result<UploadOrderParameters> read(std::string_view text) {
    return read_upload_order_parameters_from_json_value(value(text));
}

} // namespace

TEST(JsonValueTest, ObjectsKeepTheLastOfARepeatedKeyAndListTheirKeysInByteOrder) {
    // The order is that of the UTF-8 bytes: "B" is 0x42, "_" 0x5F, "a" 0x61, "b" 0x62, and "é"
    // starts with 0xC3, after all of ASCII.
    auto const parsed = value(R"({"b":1,"a":{"y":1,"x":2,"y":3},"é":2,"B":3,"a":[{"d":1,"c":2}],"_":4})");
    EXPECT_EQ(keys_of(parsed.tree()), "B;_;a;b;é;");
    // The later "a" replaced the earlier one whole; arrays keep their order
    // and their objects are sorted too.
    auto const* a = parsed.find("a");
    ASSERT_TRUE(a && a->kind() == json::Value::Kind::array);
    EXPECT_EQ(keys_of(a->as_array().at(0)), "c;d;");
    EXPECT_EQ(parsed.find("A"), nullptr);

    auto const nested = value(R"({"o":{"k":1,"k":2,"j":0}})");
    EXPECT_EQ(keys_of(*nested.find("o")), "j;k;");
    // "j" sorts before "k", so the last member is "k", with the 2 that was written later.
    EXPECT_EQ(nested.find("o")->as_object().back().second.as_unsigned(), 2u);
}

TEST(ArgumentReadersTest, ACompleteCallReadsIntoTheOrder) {
    auto const read_back = read(arguments(R"("buyer_email":"ada@shop.example","note":"Gift wrap")"));
    ASSERT_TRUE(read_back) << read_back.error().to_string();
    EXPECT_EQ(read_back->store_id, 42);
    EXPECT_EQ(read_back->message_id, "0190a4c1-2222-7000-8000-000000000001");
    auto const& order = read_back->definition;
    EXPECT_EQ(order.external_order_id, "A-1001");
    EXPECT_EQ(order.buyer_email, "ada@shop.example");
    EXPECT_EQ(order.note, "Gift wrap");
    EXPECT_EQ(order.ship_to.city, "Leeds");
    EXPECT_EQ(order.ship_to.line2, std::nullopt);
    ASSERT_EQ(order.lines.size(), 1u);
    EXPECT_EQ(order.lines[0], (domain::MerchantOrderLine{"MUG-1", "Mug", 2, 1250}));
    EXPECT_EQ(order.total_minor, 3000);
}

TEST(ArgumentReadersTest, EachRefusalHasItsText) {
    struct Case {
        std::string name;
        std::string arguments;
        std::string error;
    };
    // Texts are compared whole, so a change of wording shows here. Some cases fix which of several
    // errors is told. A bad value comes before a missing key, even when the key is missing one
    // level up. Of two bad members the one in "definition" is told before "store_id", which agrees
    // with the byte order of the keys. Of several missing keys the first declared is named:
    // {"store_id":1} lacks both others and reports `message_id`.
    std::vector<Case> const cases = {
        {"no arguments", "{}", "missing field `store_id`"},
        {"arguments that are no object", "[42]",
         "invalid type: sequence, expected struct UploadOrderParameters"},
        {"store id as a string", arguments("", R"("store_id":"42",)"),
         R"(invalid type: string "42", expected i64)"},
        {"store id as a whole float", arguments("", R"("store_id":12.0,)"),
         "invalid type: floating point `12.0`, expected i64"},
        {"store id above i64", arguments("", R"("store_id":9223372036854775808,)"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"store id in other letters", arguments("", R"("Store_ID":42,)"), "missing field `store_id`"},
        {"message id as a number", replaced(arguments(), R"("0190a4c1-2222-7000-8000-000000000001")", "7"),
         "invalid type: integer `7`, expected a string"},
        {"buyer email as a number", arguments(R"("buyer_email":5)"),
         "invalid type: integer `5`, expected a string"},
        {"a date without time", arguments(R"("placed_at":"2024-05-01")"), "premature end of input"},
        {"a time with junk after it", arguments(R"("placed_at":"2024-05-01T10:00:00Zx")"), "trailing input"},
        {"month 13", arguments(R"("placed_at":"2024-13-01T10:00:00Z")"), "input is out of range"},
        {"an offset of a whole day", arguments(R"("placed_at":"2024-05-01T10:00:00+24:00")"),
         "input is out of range"},
        {"two separators", arguments(R"("placed_at":"2024-05-01TT10:00:00Z")"),
         "input contains invalid characters"},
        {"a timestamp as a number", arguments(R"("placed_at":5)"),
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {"lines as an object", arguments(R"("lines":{})"), "invalid type: map, expected a sequence"},
        {"a line with five elements", arguments(R"("lines":[["MUG-1","Mug",2,1250,0]])"),
         "invalid length 5, expected fewer elements in array"},
        {"a line with three elements", arguments(R"("lines":[["MUG-1","Mug",2]])"),
         "invalid length 3, expected struct MerchantOrderLine with 4 elements"},
        {"a line as a string", arguments(R"("lines":["MUG-1"])"),
         R"(invalid type: string "MUG-1", expected struct MerchantOrderLine)"},
        {"a line's quantity as a float",
         arguments(R"("lines":[{"sku":"a","name":"b","quantity":1.5,"unit_price_minor":1}])"),
         "invalid type: floating point `1.5`, expected i64"},
        {"the second line without a price",
         arguments(R"("lines":[["a","b",1,1],{"sku":"a","name":"b","quantity":1}])"),
         "missing field `unit_price_minor`"},
        {"an address of one element", arguments(R"("ship_to":["Ada"])"),
         "invalid length 1, expected struct OrderShippingAddress with 7 elements"},
        {"an address without a city",
         arguments(
             R"("ship_to":{"recipient_name":"A","line1":"B","state_or_region":"C","postal_code":"D","country_code":"GB"})"),
         "missing field `city`"},
        {"a definition of null", R"({"store_id":42,"message_id":"x","definition":null})",
         "invalid type: null, expected struct MerchantOrderDefinition"},
        {"a bad definition beside a bad store id", R"({"store_id":"x","message_id":"x","definition":true})",
         "invalid type: boolean `true`, expected struct MerchantOrderDefinition"},
        {"a key missing in the definition beside a bad store id",
         R"({"store_id":"x","message_id":"x","definition":{}})", "missing field `external_order_id`"},
        {"missing keys: the first in declaration order", R"({"store_id":1})", "missing field `message_id`"},
        {"a value error beats a missing key", R"({"message_id":"m","definition":{"tax_minor":"1"}})",
         R"(invalid type: string "1", expected i64)"},
        {"a repeated key keeps its last, bad value", arguments("", R"("store_id":42,"store_id":"x",)"),
         R"(invalid type: string "x", expected i64)"},
        {"a quote in a refused string", arguments("", R"("store_id":"a\"b\\c\n",)"),
         R"(invalid type: string "a\"b\\c\n", expected i64)"},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto const read_back = read(each.arguments);
        ASSERT_FALSE(read_back);
        EXPECT_EQ(read_back.error().to_string(), each.error);
    }
}

TEST(ArgumentReadersTest, LenientFormsReadAsTheirPlainEquivalents) {
    auto const plain = read(arguments());
    ASSERT_TRUE(plain) << plain.error().to_string();
    struct Case {
        std::string name;
        std::string arguments;
    };
    // Each case is another spelling of the same call. The times all mean 10:00 UTC: 12:00 at
    // +02:00 is 12 - 2, and 08:00 at -0200 is 8 + 2.
    std::vector<Case> const cases = {
        {"an address as an array with null for line2",
         arguments(R"("ship_to":["Ada Byron","1 Loop Road",null,"Leeds","West Yorkshire","LS1 1AA","GB"])")},
        {"a line as an array", arguments(R"("lines":[["MUG-1","Mug",2,1250]])")},
        {"the time in another zone", arguments(R"("placed_at":"2024-05-01T12:00:00+02:00")")},
        {"a space, lower-case letters and a zero fraction",
         arguments(R"("placed_at":"2024-05-01 10:00:00.000z")")},
        {"an offset without its colon", arguments(R"("placed_at":"2024-05-01t08:00:00-0200")")},
        {"the letters UTC and blanks after them", arguments(R"("placed_at":"2024-05-01T10:00:00utc  ")")},
        {"optional texts given as null", arguments(R"("buyer_email":null,"note":null)")},
        {"keys that match nothing, at every level",
         arguments(R"("extra":{"deep":[1,2]},"Note":5)", R"("store_id":42,"unknown":null,)")},
        {"a repeated key whose last value is good", arguments("", R"("store_id":"x","store_id":42,)")},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto const read_back = read(each.arguments);
        ASSERT_TRUE(read_back) << read_back.error().to_string();
        // Compares the whole structure, so a lenient form that disturbed some other field would
        // fail too.
        EXPECT_EQ(*read_back, *plain);
    }

    // Shows that the offset is applied and not dropped: 10:00 at +02:00 is 08:00 UTC. Comparing
    // with the plain call could not show this for an offset that was ignored on both sides.
    auto const at = read(arguments(R"("placed_at":"2024-05-01T10:00:00+02:00")"));
    ASSERT_TRUE(at);
    EXPECT_EQ(time::format_rfc3339(at->definition.placed_at), "2024-05-01T08:00:00Z");

    // The reader checks types and presence, not meaning: a negative store id and an empty list of
    // lines pass, although the total still says 3000.
    auto const negative = read(arguments(R"("lines":[])", R"("store_id":-4,)"));
    ASSERT_TRUE(negative) << negative.error().to_string();
    EXPECT_EQ(negative->store_id, -4);
    EXPECT_TRUE(negative->definition.lines.empty());
}
