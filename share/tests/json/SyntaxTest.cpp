#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;

namespace {

struct SyntaxCase {
    std::string_view input;
    std::string expected;
};

TEST(JsonSyntax, EveryFaultWithItsPosition) {
    SyntaxCase const cases[] = {
        // The end of the input where something must follow.
        {"", at("EOF while parsing a value", 0)},
        {"\n", at("EOF while parsing a value", 0, 2)},
        {" \t\r", at("EOF while parsing a value", 3)},
        {"[", at("EOF while parsing a list", 1)},
        {"[1", at("EOF while parsing a list", 2)},
        {"[1,", at("EOF while parsing a value", 3)},
        {"{", at("EOF while parsing an object", 1)},
        {R"({"a")", at("EOF while parsing an object", 4)},
        {R"({"a":)", at("EOF while parsing a value", 5)},
        {R"({"a":1)", at("EOF while parsing an object", 6)},
        {R"({"a":1,)", at("EOF while parsing a value", 7)},
        {R"("abc)", at("EOF while parsing a string", 4)},
        {R"("ab\)", at("EOF while parsing a string", 4)},
        {R"("\u12)", at("EOF while parsing a string", 5)},
        {R"("\uD800)", at("EOF while parsing a string", 7)},
        {"tru", at("EOF while parsing a value", 3)},
        // Separators and keys.
        {R"({"a" 1})", at("expected `:`", 6)},
        {"[1 2]", at("expected `,` or `]`", 4)},
        {"[1,\n 2 x]", at("expected `,` or `]`", 4, 2)},
        {R"({"a":1 "b":2})", at("expected `,` or `}`", 8)},
        {"[1,]", at("trailing comma", 4)},
        {"[1, ]", at("trailing comma", 5)},
        {R"({"a":1,})", at("trailing comma", 8)},
        {"{1:2}", at("key must be a string", 2)},
        {R"({"a":1,2:3})", at("key must be a string", 8)},
        {"[,1]", at("expected value", 2)},
        {"x", at("expected value", 1)},
        {"\xEF\xBB\xBF{}", at("expected value", 1)},
        {"\f1", at("expected value", 1)},
        {"trux", at("expected ident", 4)},
        {"nulL", at("expected ident", 4)},
        {"[1]x", at("trailing characters", 4)},
        {"{} {}", at("trailing characters", 4)},
        {"1 2", at("trailing characters", 3)},
        {std::string_view("1\0", 2), at("trailing characters", 2)},
        // Strings. An unknown escape, or a \u without four hex digits: at
        // the byte that is no digit.
        {R"("\x")", at("invalid escape", 3)},
        {R"("\u12x4")", at("invalid escape", 6)},
        {R"(["\u12"])", at("invalid escape", 7)},
        {R"("\uD800\u12x4")", at("invalid escape", 12)},
        // A trailing surrogate alone, or a leading one whose \u escape
        // names no trailing one: at the last digit.
        {R"("\uDC00")", at("lone leading surrogate in hex escape", 7)},
        {R"("a\uDFFFb")", at("lone leading surrogate in hex escape", 8)},
        {R"("\uD800\u0041")", at("lone leading surrogate in hex escape", 13)},
        {R"("\uD800\uD800")", at("lone leading surrogate in hex escape", 13)},
        // A leading surrogate with no \u escape after it: at the byte that
        // stands in its place.
        {R"("\uD800")", at("unexpected end of hex escape", 8)},
        {R"("\uD800\n")", at("unexpected end of hex escape", 9)},
        {R"("\uD800x")", at("unexpected end of hex escape", 8)},
        // Fewer than four bytes after a \u, whatever they are, end the
        // string with the input: at the end of the last line.
        {R"("\u12")", at("EOF while parsing a string", 6)},
        {R"(["\uD800\u"])", at("EOF while parsing a string", 12)},
        {"[\"\\u\xE5\"]", at("EOF while parsing a string", 7)},
        {"[\n\"\\u1\"]", at("EOF while parsing a string", 6, 2)},
        {R"("\uD800\)", at("EOF while parsing a string", 8)},
        {"\"a\tb\"", at("control character (\\u0000-\\u001F) found while parsing a string", 3)},
        {std::string_view("\"a\0\"", 4),
         at("control character (\\u0000-\\u001F) found while parsing a string", 3)},
        {"\"\xFF\"", at("invalid unicode code point", 3)},
        {"\"\xC0\xAF\"", at("invalid unicode code point", 4)},
        {"\"\xED\xA0\x80\"", at("invalid unicode code point", 5)},
        {"\"\xF4\x90\x80\x80\"", at("invalid unicode code point", 6)},
        {"\"\xE2\x82\"", at("invalid unicode code point", 4)},
        // Numbers.
        {"-x", at("invalid number", 2)},
        {"01", at("invalid number", 2)},
        {"-01", at("invalid number", 3)},
        {"1.x", at("invalid number", 3)},
        {"1ex", at("invalid number", 3)},
        {"1e+x", at("invalid number", 4)},
        {"-", at("invalid number", 1)},
        {"1.", at("invalid number", 2)},
        {"1e", at("invalid number", 2)},
        {"1e+", at("invalid number", 3)},
        {"[-", at("invalid number", 2)},
        {"[1.\n", at("invalid number", 0, 2)},
        {"+1", at("expected value", 1)},
        {".5", at("expected value", 1)},
        {"1e400", at("number out of range", 5)},
        {"-1.5e400", at("number out of range", 8)},
        {"1e99999999999", at("number out of range", 12)},
        // Lines count line feeds; columns count bytes.
        {"\n\n  x", at("expected value", 3, 3)},
        {"\"\xC3\xA9\" x", at("trailing characters", 6)},
        {"[\r\n1,\r\n]", at("trailing comma", 1, 3)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        auto value = storvane::json::parse_value(c.input);
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().to_string(), c.expected);
    }
}

TEST(JsonSyntax, ExamplesOfWholeDocuments) {
    // Blanks after the value are the only thing that may follow it.
    EXPECT_EQ(text_outcome<ErrorBody>(" {\"code\":\"a\",\"message\":\"b\"} \t\r\n"), "ok");
    EXPECT_EQ(text_outcome<ErrorBody>(R"({"code":"a","message":"b"} x)"), at("trailing characters", 28));
    EXPECT_EQ(text_outcome<ErrorBody>(R"({"code":"a","message":"b"}{"code":"a","message":"b"})"),
              at("trailing characters", 27));
    // Bytes that are not UTF-8 are refused in a string that is read, and
    // passed over in one that is skipped.
    EXPECT_EQ(text_outcome<ErrorBody>("{\"code\":\"a\",\"message\":\"\xFF\"}"),
              at("invalid unicode code point", 25));
    EXPECT_EQ(text_outcome<ErrorBody>("{\"code\":\"a\",\"x\":\"\xFF\",\"message\":\"b\"}"), "ok");
    EXPECT_EQ(text_outcome<ErrorBody>("{\"code\":\"a\",\"\xFF\":1,\"message\":\"b\"}"),
              at("invalid unicode code point", 15));
    EXPECT_EQ(text_outcome<ErrorBody>("{\"code\":\"a\",\"message\":\"\t\"}"),
              at("control character (\\u0000-\\u001F) found while parsing a string", 24));
    EXPECT_EQ(text_outcome<ErrorBody>("{\"code\":\"a\",\"x\":\"\t\",\"message\":\"b\"}"),
              at("control character (\\u0000-\\u001F) found while parsing a string", 18));
}

TEST(JsonSyntax, SkippedValuesAreRefusedAsReadOnes) {
    struct Case {
        std::string_view note;
        std::string expected;
    };
    // The value of an unknown key: well-formed JSON of any size and depth,
    // refused with the text and at the position of a value that is read.
    // Only its strings are scanned, not decoded: their escapes need their
    // hex digits, whatever character they name.
    Case const cases[] = {
        {R"([1,{"x":null},"\u0000",-0.5e-3,true,false])", "ok"},
        {"123456789012345678901234567890", "ok"},
        {"1e-400", "ok"},
        {R"("\uDC00")", "ok"},
        {"1e400", at("number out of range", 20)},
        {"[-1.5e400]", at("number out of range", 24)},
        {R"({"a":1e99999999999})", at("number out of range", 32)},
        {"[1,]", at("trailing comma", 19)},
        {"[1, ]", at("trailing comma", 20)},
        {R"({"a":1,})", at("trailing comma", 23)},
        {R"({"a":[{},],"b":1})", at("trailing comma", 25)},
        {R"({"a":1,2:3})", at("key must be a string", 23)},
        {"[-]", at("invalid number", 18)},
        {"-", at("invalid number", 17)},
        {"[1.]", at("invalid number", 19)},
        {R"("\uD800")", "ok"},
        {R"("\uD800\u0041")", "ok"},
        {R"("\u12x4")", at("invalid escape", 21)},
        {R"("\u12")", at("invalid escape", 21)},
        {R"("\u1")", at("EOF while parsing a string", 21)},
        {R"("\uD800\u")", at("EOF while parsing a string", 26)},
        {R"({"a" 1})", at("expected `:`", 21)},
        {"[1 2]", at("expected `,` or `]`", 19)},
        {R"({"a":1 "b":2})", at("expected `,` or `}`", 23)},
        {"[x]", at("expected value", 17)},
        {"tru}", at("expected ident", 19)},
        {"01", at("invalid number", 17)},
        {"1.}", at("invalid number", 18)},
        {"1e}", at("invalid number", 18)},
        {R"("\q")", at("invalid escape", 18)},
    };
    for (auto const& c : cases) {
        std::string text = R"({"id":1,"note":)" + std::string(c.note) + "}";
        SCOPED_TRACE(text);
        EXPECT_EQ(text_outcome<Single>(text), c.expected);
    }
}

TEST(JsonSyntax, NestingBudget) {
    using storvane::json::parse_value;
    // 127 levels are read; the 128th opening bracket is refused where it
    // stands.
    EXPECT_TRUE(parse_value(nested_arrays(127)));
    EXPECT_EQ(parse_value(nested_arrays(128)).error().to_string(), at("recursion limit exceeded", 128));
    EXPECT_EQ(parse_value(std::string(128, '{')).error().to_string(), at("key must be a string", 2));
    std::string objects;
    for (int k = 0; k < 127; ++k)
        objects += R"({"a":)";
    EXPECT_TRUE(parse_value(objects + "1" + std::string(127, '}')));
    EXPECT_EQ(parse_value(objects + "[1]" + std::string(127, '}')).error().to_string(),
              at("recursion limit exceeded", 127 * 5 + 1));

    // An unknown value held because its tag may come later counts; the
    // enclosing object is the first level.
    std::string const settled = R"({"type":"settled","x":)";
    EXPECT_EQ(text_outcome<BillEvent>(settled + nested_arrays(126) + "}"), "ok");
    EXPECT_EQ(text_outcome<BillEvent>(settled + nested_arrays(127) + "}"),
              at("recursion limit exceeded", settled.size() + 127));
    std::string const data_first = R"({"data":)";
    EXPECT_EQ(text_outcome<Notification>(data_first + nested_arrays(126) + R"(,"type":"welcome"})"),
              at("invalid type: sequence, expected unit variant Notification::Welcome",
                 data_first.size() + 252 + 18));
    EXPECT_EQ(text_outcome<Notification>(data_first + nested_arrays(127) + R"(,"type":"welcome"})"),
              at("recursion limit exceeded", data_first.size() + 127));
    // Records and lists read straight from the text count the same way.
    EXPECT_EQ(text_outcome<std::vector<std::vector<Money>>>("[[[1,\"x\"]]]"), "ok");

    // The value of an unknown key of a record is skipped at any depth.
    std::string const deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_EQ(text_outcome<Single>(R"({"note":)" + deep + R"(,"id":7})"), "ok");
    std::string mixed;
    for (int k = 0; k < 100'000; ++k)
        mixed += R"({"a":[)";
    for (int k = 0; k < 100'000; ++k)
        mixed += "]}";
    EXPECT_EQ(text_outcome<Single>(R"({"id":7,"note":)" + mixed + "}"), "ok");
    EXPECT_EQ(text_outcome<Single>(R"({"note":)" + std::string(1'000'000, '[')),
              at("EOF while parsing a list", 1'000'008));
}

} // namespace
