// The string inputs of the JSONTestSuite, each read as a value and skipped
// as an unknown one, with the text and position of each refusal.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;

namespace {

// JSON_SUITE_DIR has to be a path string set at compile time; the folder it names is both read row
// by row and listed at the end of the test.
std::filesystem::path const suite_dir = JSON_SUITE_DIR;

std::string contents(std::filesystem::path const& path) {
    // Binary mode keeps each byte as it is, since a translated line ending would change the input
    // and move the expected columns. A file that cannot be opened gives an empty string and no
    // error, which the test catches by refusing empty contents.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mirrors what parse_value reports, but walks over the value without building it, so that one row
// can hold both outcomes.
std::string skip_outcome(std::string_view text) {
    json::Cursor cursor(text);
    auto skipped = cursor.skip_value();
    // skip_value ends with the value, so what follows it has to be checked apart; without this
    // step the row with trailing garbage would pass as "ok". It runs only after a successful skip,
    // so that the first refusal is the one reported.
    if (skipped) skipped = cursor.end_document();
    return skipped ? "ok" : skipped.error().to_string();
}

// One input file and its two outcomes, each "ok" or the full error text with its position. The
// name leaves out the `.json` ending, which the test adds.
struct SuiteCase {
    std::string_view name;
    std::string read;
    std::string skip; // empty: as read
};

// Left empty on purpose: in the skip column it stands for the outcome of the read, so that a row
// need not repeat a long message.
std::string const same;

TEST(JsonParsingSuite, StringInputs) {
    // A skip scans strings without decoding them: it neither checks UTF-8
    // nor pairs surrogates, so those refusals are a read's alone.
    SuiteCase const cases[] = {
        {"i_object_key_lone_2nd_surrogate", at("lone leading surrogate in hex escape", 8), "ok"},
        {"i_string_1st_surrogate_but_2nd_missing", at("unexpected end of hex escape", 9), "ok"},
        {"i_string_1st_valid_surrogate_2nd_invalid", at("lone leading surrogate in hex escape", 14), "ok"},
        {"i_string_UTF-16LE_with_BOM", at("expected value", 1), same},
        {"i_string_UTF-8_invalid_sequence", at("invalid unicode code point", 9), "ok"},
        {"i_string_UTF8_surrogate_U+D800", at("invalid unicode code point", 6), "ok"},
        {"i_string_incomplete_surrogate_and_escape_valid", at("unexpected end of hex escape", 10), "ok"},
        {"i_string_incomplete_surrogate_pair", at("lone leading surrogate in hex escape", 8), "ok"},
        {"i_string_incomplete_surrogates_escape_valid", at("lone leading surrogate in hex escape", 14), "ok"},
        {"i_string_invalid_lonely_surrogate", at("unexpected end of hex escape", 9), "ok"},
        {"i_string_invalid_surrogate", at("unexpected end of hex escape", 9), "ok"},
        {"i_string_invalid_utf-8", at("invalid unicode code point", 4), "ok"},
        {"i_string_inverted_surrogates_U+1D11E", at("lone leading surrogate in hex escape", 8), "ok"},
        {"i_string_iso_latin_1", at("invalid unicode code point", 4), "ok"},
        {"i_string_lone_second_surrogate", at("lone leading surrogate in hex escape", 8), "ok"},
        {"i_string_lone_utf8_continuation_byte", at("invalid unicode code point", 4), "ok"},
        {"i_string_not_in_unicode_range", at("invalid unicode code point", 7), "ok"},
        {"i_string_overlong_sequence_2_bytes", at("invalid unicode code point", 5), "ok"},
        {"i_string_overlong_sequence_6_bytes", at("invalid unicode code point", 9), "ok"},
        {"i_string_overlong_sequence_6_bytes_null", at("invalid unicode code point", 9), "ok"},
        {"i_string_truncated-utf-8", at("invalid unicode code point", 5), "ok"},
        {"i_string_utf16BE_no_BOM", at("expected value", 1), same},
        {"i_string_utf16LE_no_BOM", at("expected value", 2), same},
        {"n_string_1_surrogate_then_escape", at("unexpected end of hex escape", 10),
         at("EOF while parsing a string", 11)},
        {"n_string_1_surrogate_then_escape_u", at("EOF while parsing a string", 12), same},
        {"n_string_1_surrogate_then_escape_u1", at("EOF while parsing a string", 13), same},
        {"n_string_1_surrogate_then_escape_u1x", at("invalid escape", 12), same},
        {"n_string_accentuated_char_no_quotes", at("expected value", 2), same},
        {"n_string_backslash_00", at("invalid escape", 4), same},
        {"n_string_escape_x", at("invalid escape", 4), same},
        {"n_string_escaped_backslash_bad", at("EOF while parsing a string", 7), same},
        {"n_string_escaped_ctrl_char_tab", at("invalid escape", 4), same},
        {"n_string_escaped_emoji", at("invalid escape", 4), same},
        {"n_string_incomplete_escape", at("EOF while parsing a string", 5), same},
        {"n_string_incomplete_escaped_character", at("invalid escape", 8), same},
        {"n_string_incomplete_surrogate", at("invalid escape", 13), same},
        {"n_string_incomplete_surrogate_escape_invalid", at("lone leading surrogate in hex escape", 14),
         at("invalid escape", 16)},
        {"n_string_invalid-utf-8-in-escape", at("EOF while parsing a string", 7), same},
        {"n_string_invalid_backslash_esc", at("invalid escape", 4), same},
        {"n_string_invalid_unicode_escape", at("invalid escape", 5), same},
        {"n_string_invalid_utf8_after_escape", at("invalid escape", 4), same},
        {"n_string_leading_uescaped_thinspace", at("expected value", 2), same},
        {"n_string_no_quotes_with_bad_escape", at("expected value", 2), same},
        {"n_string_single_doublequote", at("EOF while parsing a string", 1), same},
        {"n_string_single_quote", at("expected value", 2), same},
        {"n_string_single_string_no_double_quotes", at("expected value", 1), same},
        {"n_string_start_escape_unclosed", at("EOF while parsing a string", 3), same},
        {"n_string_unescaped_ctrl_char",
         at("control character (\\u0000-\\u001F) found while parsing a string", 4), same},
        {"n_string_unescaped_newline",
         at("control character (\\u0000-\\u001F) found while parsing a string", 0, 2), same},
        {"n_string_unescaped_tab", at("control character (\\u0000-\\u001F) found while parsing a string", 3),
         same},
        {"n_string_unicode_CapitalU", at("invalid escape", 3), same},
        {"n_string_with_trailing_garbage", at("trailing characters", 3), same},
    };
    // Collects the file names the rows account for, to be compared with the folder once the rows
    // are done.
    std::set<std::string> named;
    for (auto const& c : cases) {
        named.insert(std::string(c.name) + ".json");
        // Names the row in each failure below, as the error texts alone repeat across many rows.
        SCOPED_TRACE(std::string(c.name));
        std::string const text = contents(suite_dir / (std::string(c.name) + ".json"));
        // A missing or misnamed file ends the test here, where the cause is plain, instead of
        // showing up as a wrong error text. The rows after it and the folder check are then not
        // run.
        ASSERT_FALSE(text.empty());
        auto value = json::parse_value(text);
        // The whole text is compared, position included, so a change in the wording of a message
        // or in the way columns are counted fails here.
        EXPECT_EQ(value ? "ok" : value.error().to_string(), c.read);
        // The skip reads the same bytes with a cursor of its own, so the outcome of the read above
        // has no influence on it.
        EXPECT_EQ(skip_outcome(text), c.skip.empty() ? c.read : c.skip);
    }
    // Every copied input has its row.
    for (auto const& entry : std::filesystem::directory_iterator(suite_dir)) {
        // The rows have shown that each named file exists; this is the other direction, so that an
        // input added to the folder without a row fails the test.
        auto const file = entry.path().filename().string();
        // Entries with another extension are let through, so the folder may hold other files
        // beside the inputs. The check does not stop at the first failure, and each file without a
        // row is named.
        EXPECT_TRUE(entry.path().extension() != ".json" || named.contains(file)) << file;
    }
}

} // namespace
