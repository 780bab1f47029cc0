/*
 * Checks JSON strings in both directions: decoding from text and through a tree, and escaping on
 * output. It also covers how a string is quoted inside a type error, which follows different
 * escaping rules from the JSON writer. Inputs and expectations are raw bytes, so non-ASCII text is
 * spelled out as UTF-8.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;

namespace {

TEST(JsonStrings, EscapesAreDecoded) {
    struct Case {
        std::string_view text;
        std::string_view decoded;
    };
    // Hex digits may be of either case, and a surrogate pair becomes one character: D83D and DE00
    // combine to U+1F600, four bytes in UTF-8. The text with a NUL needs an explicit length of 3,
    // or the view would end at the `a`.
    Case const cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
        {R"("\u20ac")", "\xE2\x82\xAC"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {R"("x\u0041y\n")", "xAy\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        auto text = storvane::json::parse<std::string>(c.text);
        ASSERT_TRUE(text) << text.error().to_string();
        EXPECT_EQ(*text, c.decoded);
        auto tree = storvane::json::parse_value(c.text);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->as_string(), c.decoded);
    }
}

TEST(JsonStrings, EveryStopIsFoundWhereverItStands) {
    // Strings are scanned several bytes at a time: a quote, a backslash, a
    // control character or a byte that is not ASCII must be found at any
    // offset, before or after others in the same stretch.
    for (std::size_t length = 1; length <= 20; ++length) {
        // The opening quote is column 1, so the byte under test stands at column offset + 2, with
        // length - offset - 1 bytes after it.
        for (std::size_t offset = 0; offset < length; ++offset) {
            std::string const before(offset, 'a');
            std::string const after(length - offset - 1, 'b');
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << offset);
            EXPECT_EQ(storvane::json::parse<std::string>('"' + before + "\\n" + after + '"').value(),
                      before + "\n" + after);
            EXPECT_EQ(storvane::json::parse<std::string>('"' + before + "\xC3\xA9" + after + '"').value(),
                      before + "\xC3\xA9" + after);
            // DEL, 0x7f, is above the control range JSON forbids and may stand unescaped.
            EXPECT_EQ(text_outcome<std::string>('"' + before + "\x7f" + after + '"'), "ok");
            // A control character is reported where it stands, but a byte that is not UTF-8 is
            // reported at the closing quote, since the whole string is checked once its end is
            // found. With length 5 and offset 2 the columns are 4 and 7.
            EXPECT_EQ(text_outcome<std::string>('"' + before + '\x1f' + after + '"'),
                      at("control character (\\u0000-\\u001F) found while parsing a string", offset + 2));
            EXPECT_EQ(text_outcome<std::string>('"' + before + '\xFF' + after + '"'),
                      at("invalid unicode code point", length + 2));
            // The quote right after the bad byte closes the string, so the column depends on the
            // offset and the bytes in `after` play no part.
            EXPECT_EQ(text_outcome<std::string>('"' + before + "\xFF\"" + after),
                      at("invalid unicode code point", offset + 3));
            // Keys are decoded to be matched, so a bad byte is refused even in an unknown key; the
            // brace shifts the column by one. The value of an unknown key is skipped, and there
            // the same byte passes.
            EXPECT_EQ(text_outcome<Single>("{\"" + before + '\xFF' + after + "\":1,\"id\":2}"),
                      at("invalid unicode code point", length + 3));
            EXPECT_EQ(text_outcome<Single>("{\"x\":\"" + before + '\xFF' + after + "\",\"id\":2}"), "ok");
        }
    }
}

TEST(JsonStrings, WriterEscapesExactlyQuoteBackslashAndControls) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    Case const cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\", R"("q\"b\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {" ", "\" \""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(storvane::json::to_json(std::string(c.text)), c.written);
        // What is written reads back as the same text.
        EXPECT_EQ(storvane::json::parse<std::string>(c.written).value(), c.text);
    }
    // Every field of a record is written, in order, without a blank.
    EXPECT_EQ(storvane::json::to_json(Profile{"a\tb", std::nullopt}), R"({"name":"a\tb","note":null})");
}

TEST(JsonStrings, FoundWordsQuoteTheText) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    Case const cases[] = {
        {R"("5")", R"(invalid type: string "5", expected i64)"},
        {R"("a\"b\\c")", R"(invalid type: string "a\"b\\c", expected i64)"},
        {R"("\t\r\n")", R"(invalid type: string "\t\r\n", expected i64)"},
        {R"("\u0000\u0001\u001b\u007f")", R"(invalid type: string "\0\u{1}\u{1b}\u{7f}", expected i64)"},
        {R"("\u0085é/'")", "invalid type: string \"\\u{85}\xC3\xA9/'\", expected i64"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(tree_outcome<std::int64_t>(c.text), c.message);
    }
}

TEST(JsonStrings, OtherValuesAreRefused) {
    EXPECT_EQ(text_outcome<std::string>("5"), at("invalid type: integer `5`, expected a string", 1));
    EXPECT_EQ(text_outcome<std::string>("null"), at("invalid type: null, expected a string", 4));
    EXPECT_EQ(tree_outcome<std::string>("[\"a\"]"), "invalid type: sequence, expected a string");
    // Nothing is converted to a boolean: not the string "true", nor the numbers 1 and 0.0.
    EXPECT_EQ(text_outcome<bool>("\"true\""), at("invalid type: string \"true\", expected a boolean", 6));
    EXPECT_EQ(text_outcome<bool>("1"), at("invalid type: integer `1`, expected a boolean", 1));
    EXPECT_EQ(text_outcome<bool>("0.0"), at("invalid type: floating point `0.0`, expected a boolean", 3));
    EXPECT_EQ(tree_outcome<bool>("1"), "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(text_outcome<bool>("fals"), at("EOF while parsing a value", 4));
    // The fault is at the first byte that departs from the literal, the `U` in column 3.
    EXPECT_EQ(text_outcome<bool>("trUe"), at("expected ident", 3));
    // A broken null is a syntax fault before it can be a type mismatch.
    EXPECT_EQ(text_outcome<bool>("nul"), at("EOF while parsing a value", 3));
    EXPECT_EQ(storvane::json::parse<bool>(" false ").value(), false);
}

} // namespace
