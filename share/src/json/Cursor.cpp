#include "json/Cursor.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Try.h"
#include "json/Utf8.h"

namespace storvane::json {

namespace {

struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};

Position position_of(std::string_view input, std::size_t offset) {
    Position pos;
    for (std::size_t k = 0; k < offset && k < input.size(); ++k) {
        if (input[k] == '\n') {
            ++pos.line;
            pos.column = 0;
        } else {
            ++pos.column;
        }
    }
    return pos;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes that end the fast scan of a string: the quote, the backslash and the
// control characters.
bool ends_plain_run(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

// The offset of the first byte from `at` on that ends a plain run, or the
// size; `high` gathers the bytes passed, so that bit 7 of any of its bytes
// tells that a byte at or above 0x80 was among them. Eight bytes at a time:
// a byte of `hits` has bit 7 set where the quote, the backslash or a byte
// below 0x20 stands; the lowest such byte is exact, borrows only reaching up.
std::size_t plain_run_end(unsigned char const* data, std::size_t at, std::size_t size, std::uint64_t& high) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t tops = 0x8080808080808080ull;
    while (size - at >= 8) {
        std::uint64_t x;
        std::memcpy(&x, data + at, 8);
        std::uint64_t const quote = x ^ (ones * '"');
        std::uint64_t const backslash = x ^ (ones * '\\');
        std::uint64_t const hits =
            (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((x - ones * 0x20) & ~x)) & tops;
        if (hits) {
            int const before = std::countr_zero(hits) & ~7;
            if (before) high |= x & (~std::uint64_t{0} >> (64 - before));
            return at + static_cast<std::size_t>(before / 8);
        }
        high |= x;
        at += 8;
    }
    while (at < size && !ends_plain_run(data[at])) {
        high |= data[at];
        ++at;
    }
    return at;
}

} // namespace

JsonReadError Cursor::error(std::string_view message) const {
    auto pos = position_of(input_, index_);
    return JsonReadError::at(std::string(message), pos.line, pos.column);
}

JsonReadError Cursor::peek_error(std::string_view message) const {
    auto pos = position_of(input_, std::min(index_ + 1, input_.size()));
    return JsonReadError::at(std::string(message), pos.line, pos.column);
}

JsonReadError Cursor::fix(JsonReadError e) const {
    if (!e.has_position) {
        auto pos = position_of(input_, index_);
        e.line = pos.line;
        e.column = pos.column;
        e.has_position = true;
    }
    return e;
}

Result<unsigned> Cursor::read_hex4() {
    // Fewer than four bytes left cannot hold the digits: the string runs
    // into the end of the input, whatever those bytes are.
    if (input_.size() - index_ < 4) {
        index_ = input_.size();
        return fail(error(syntax::eof_string));
    }
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        int v = hex_value(static_cast<unsigned char>(input_[index_]));
        ++index_;
        if (v < 0) return fail(error(syntax::invalid_escape));
        n = (n << 4) | static_cast<unsigned>(v);
    }
    return n;
}

Status Cursor::read_unicode_escape() {
    unsigned n = SV_TRY(read_hex4());
    // A trailing surrogate with no leading one before it pairs with nothing.
    if (n >= 0xdc00 && n <= 0xdfff) return fail(error(syntax::lone_leading_surrogate));
    if (n >= 0xd800 && n <= 0xdbff) {
        // A leading surrogate must be followed by the escape of a trailing
        // one; anything but a \u escape cuts the pair short.
        for (char expected : {'\\', 'u'}) {
            if (index_ >= input_.size()) return fail(error(syntax::eof_string));
            if (input_[index_] != expected) {
                ++index_;
                return fail(error(syntax::unexpected_end_of_hex_escape));
            }
            ++index_;
        }
        unsigned n2 = SV_TRY(read_hex4());
        if (n2 < 0xdc00 || n2 > 0xdfff) return fail(error(syntax::lone_leading_surrogate));
        n = (((n - 0xd800) << 10) | (n2 - 0xdc00)) + 0x10000;
    }
    append_utf8(scratch_, static_cast<char32_t>(n));
    return {};
}

Status Cursor::read_escape(bool keep) {
    if (index_ >= input_.size()) return fail(error(syntax::eof_string));
    char c = input_[index_++];
    char decoded;
    switch (c) {
    case '"':
        decoded = '"';
        break;
    case '\\':
        decoded = '\\';
        break;
    case '/':
        decoded = '/';
        break;
    case 'b':
        decoded = '\b';
        break;
    case 'f':
        decoded = '\f';
        break;
    case 'n':
        decoded = '\n';
        break;
    case 'r':
        decoded = '\r';
        break;
    case 't':
        decoded = '\t';
        break;
    case 'u':
        if (!keep) {
            // A skipped string is only scanned: four hex digits, whatever
            // they encode.
            SV_CHECK(read_hex4());
            return {};
        }
        return read_unicode_escape();
    default:
        return fail(error(syntax::invalid_escape));
    }
    if (keep) scratch_ += decoded;
    return {};
}

Result<std::string_view> Cursor::read_string() {
    std::size_t start = index_;
    bool escaped = false;
    std::uint64_t high = 0;
    scratch_.clear();
    auto const* data = reinterpret_cast<unsigned char const*>(input_.data());
    std::size_t const size = input_.size();
    for (;;) {
        index_ = plain_run_end(data, index_, size, high);
        if (index_ == size) return fail(error(syntax::eof_string));
        unsigned char c = data[index_];
        if (c == '"') {
            std::string_view text;
            if (!escaped) {
                text = input_.substr(start, index_ - start);
            } else {
                scratch_.append(input_.substr(start, index_ - start));
                text = scratch_;
            }
            ++index_;
            if ((high & 0x8080808080808080ull) && !is_valid_utf8(text))
                return fail(error(syntax::invalid_unicode));
            return text;
        }
        if (c == '\\') {
            scratch_.append(input_.substr(start, index_ - start));
            escaped = true;
            ++index_;
            // Escapes add only well-formed characters; the whole text is
            // checked at the closing quote.
            SV_CHECK(read_escape(true));
            start = index_;
            continue;
        }
        ++index_;
        return fail(error(syntax::control_character));
    }
}

Status Cursor::read_ident(std::string_view rest) {
    for (char expected : rest) {
        if (index_ >= input_.size()) return fail(error(syntax::eof_value));
        char c = input_[index_++];
        if (c != expected) return fail(error(syntax::expected_ident));
    }
    return {};
}

Result<double> Cursor::read_float_tail(bool negative, std::size_t start) {
    // The integer digits are taken; a fraction and an exponent may follow.
    // A point or an exponent without digits is malformed, also where the
    // input ends.
    if (peek() == '.') {
        eat();
        if (!is_digit(peek())) return fail(peek_error(syntax::invalid_number));
        while (is_digit(peek()))
            eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        std::size_t const mantissa_end = index_;
        eat();
        bool exponent_negative = false;
        if (peek() == '+' || peek() == '-') {
            exponent_negative = peek() == '-';
            eat();
        }
        if (!is_digit(peek())) return fail(peek_error(syntax::invalid_number));
        // An exponent beyond 32 bits settles the matter at the digit that
        // overflows: a non-zero number with such a positive exponent is out
        // of range; anything else is a zero.
        std::int64_t exponent = 0;
        while (is_digit(peek())) {
            exponent = exponent * 10 + (peek() - '0');
            eat();
            if (exponent > std::numeric_limits<std::int32_t>::max()) {
                std::string_view mantissa = input_.substr(start, mantissa_end - start);
                bool const zero = mantissa.find_first_of("123456789") == std::string_view::npos;
                if (!zero && !exponent_negative) return fail(error(syntax::number_out_of_range));
                while (is_digit(peek()))
                    eat();
                return negative ? -0.0 : 0.0;
            }
        }
    }

    std::string_view literal = input_.substr(start, index_ - start);
    double value = 0;
    auto [ptr, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal magnitude of the
        // literal: the position of its first significant digit plus its
        // exponent (which fits 32 bits here).
        std::string_view body = literal.substr(negative ? 1 : 0);
        auto e_at = body.find_first_of("eE");
        std::string_view mantissa = body.substr(0, e_at);
        long long exponent = 0;
        if (e_at != std::string_view::npos) {
            std::string_view exp_text = body.substr(e_at + 1);
            bool exp_negative = !exp_text.empty() && exp_text[0] == '-';
            if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
            for (char ch : exp_text)
                exponent = exponent * 10 + (ch - '0');
            if (exp_negative) exponent = -exponent;
        }
        auto point = mantissa.find('.');
        std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
        long long magnitude = 0;
        auto first = mantissa.find_first_of("123456789");
        if (first != std::string_view::npos) {
            magnitude = first < int_len ? static_cast<long long>(int_len - first)
                                        : -static_cast<long long>(first - int_len - 1);
        }
        if (magnitude + exponent > 0) return fail(error(syntax::number_out_of_range));
        value = 0;
    } else if (ec != std::errc{} || !std::isfinite(value)) {
        return fail(error(syntax::number_out_of_range));
    }
    return negative ? -std::fabs(value) : value;
}

Result<Number> Cursor::read_number() {
    std::size_t const start = index_;
    bool const negative = peek() == '-';
    if (negative) eat();
    // A lone minus sign is malformed, also where the input ends.
    int const first = peek();
    if (!is_digit(first)) return fail(peek_error(syntax::invalid_number));
    eat();
    std::uint64_t significand = 0;
    if (first == '0') {
        if (is_digit(peek())) return fail(peek_error(syntax::invalid_number));
    } else {
        significand = static_cast<std::uint64_t>(first - '0');
        bool overflow = false;
        while (is_digit(peek())) {
            auto digit = static_cast<std::uint64_t>(peek() - '0');
            if (!overflow && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                overflow = true;
            if (!overflow) significand = significand * 10 + digit;
            eat();
        }
        if (overflow) {
            double value = SV_TRY(read_float_tail(negative, start));
            return Number::of_float(value);
        }
    }

    int next = peek();
    if (next == '.' || next == 'e' || next == 'E') {
        double value = SV_TRY(read_float_tail(negative, start));
        return Number::of_float(value);
    }
    if (!negative) return Number::of_unsigned(significand);
    // -0 and negatives beyond the signed range are floating point.
    if (significand == 0 ||
        significand > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
        return Number::of_float(-static_cast<double>(significand));
    return Number::of_signed(static_cast<std::int64_t>(0 - significand));
}

Status Cursor::skip_string() {
    // Strings inside skipped values are scanned, not decoded nor checked as
    // UTF-8; control characters and malformed escapes still fail.
    auto const* data = reinterpret_cast<unsigned char const*>(input_.data());
    std::uint64_t high = 0;
    for (;;) {
        index_ = plain_run_end(data, index_, input_.size(), high);
        if (index_ == input_.size()) return fail(error(syntax::eof_string));
        unsigned char c = data[index_++];
        if (c == '"') return {};
        if (c == '\\') {
            SV_CHECK(read_escape(false));
            continue;
        }
        return fail(error(syntax::control_character));
    }
}

Status Cursor::skip_value() {
    // Iterative: the stack holds the open brackets, so any depth is fine.
    // Between values it takes the steps of a read (commas, keys, colons and
    // closing brackets), and numbers are read as when they are kept, so that
    // a skipped value is refused where and as a read one would be.
    std::vector<char> stack;
    bool first = false;
    for (;;) {
        switch (skip_blanks()) {
        case end_of_input:
            return fail(peek_error(syntax::eof_value));
        case 'n':
            eat();
            SV_CHECK(read_ident("ull"));
            break;
        case 't':
            eat();
            SV_CHECK(read_ident("rue"));
            break;
        case 'f':
            eat();
            SV_CHECK(read_ident("alse"));
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            SV_CHECK(read_number());
            break;
        case '"':
            eat();
            SV_CHECK(skip_string());
            break;
        case '[':
            eat();
            stack.push_back('[');
            first = true;
            break;
        case '{':
            eat();
            stack.push_back('{');
            first = true;
            break;
        default:
            return fail(peek_error(syntax::expected_value));
        }

        // Close what can be closed, then stand where the next value starts.
        for (;;) {
            if (stack.empty()) return {};
            bool const in_object = stack.back() == '{';
            if (!(in_object ? SV_TRY(next_key(first)) : SV_TRY(next_element(first)))) {
                eat();
                stack.pop_back();
                first = false;
                continue;
            }
            if (in_object) {
                eat();
                SV_CHECK(skip_string());
                SV_CHECK(colon());
            }
            break;
        }
    }
}

Result<bool> Cursor::next_element(bool& first) {
    int c = skip_blanks();
    if (c == end_of_input) return fail(peek_error(syntax::eof_list));
    if (c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return fail(peek_error(syntax::expected_list_comma_or_end));
    eat();
    c = skip_blanks();
    if (c == ']') return fail(peek_error(syntax::trailing_comma));
    if (c == end_of_input) return fail(peek_error(syntax::eof_value));
    return true;
}

Result<bool> Cursor::next_key(bool& first) {
    int c = skip_blanks();
    if (c == end_of_input) return fail(peek_error(syntax::eof_object));
    if (c == '}') return false;
    if (first) {
        first = false;
        if (c != '"') return fail(peek_error(syntax::key_must_be_a_string));
        return true;
    }
    if (c != ',') return fail(peek_error(syntax::expected_object_comma_or_end));
    eat();
    c = skip_blanks();
    if (c == '"') return true;
    if (c == '}') return fail(peek_error(syntax::trailing_comma));
    if (c == end_of_input) return fail(peek_error(syntax::eof_value));
    return fail(peek_error(syntax::key_must_be_a_string));
}

Status Cursor::colon() {
    int c = skip_blanks();
    if (c == ':') {
        eat();
        return {};
    }
    if (c == end_of_input) return fail(peek_error(syntax::eof_object));
    return fail(peek_error(syntax::expected_colon));
}

Status Cursor::end_array() {
    int c = skip_blanks();
    if (c == ']') {
        eat();
        return {};
    }
    if (c == ',') {
        eat();
        if (skip_blanks() == ']') return fail(peek_error(syntax::trailing_comma));
        return fail(peek_error(syntax::trailing_characters));
    }
    if (c == end_of_input) return fail(peek_error(syntax::eof_list));
    return fail(peek_error(syntax::trailing_characters));
}

Status Cursor::end_object() {
    int c = skip_blanks();
    if (c == '}') {
        eat();
        return {};
    }
    if (c == ',') return fail(peek_error(syntax::trailing_comma));
    if (c == end_of_input) return fail(peek_error(syntax::eof_object));
    return fail(peek_error(syntax::trailing_characters));
}

Status Cursor::end_document() {
    if (skip_blanks() != end_of_input) return fail(peek_error(syntax::trailing_characters));
    return {};
}

JsonReadError Cursor::invalid_type_here(std::string_view expected) {
    int c = peek();
    Found found;
    switch (c) {
    case 'n': {
        eat();
        if (auto r = read_ident("ull"); !r) return r.error();
        found = Found::null();
        break;
    }
    case 't': {
        eat();
        if (auto r = read_ident("rue"); !r) return r.error();
        found = Found::of(true);
        break;
    }
    case 'f': {
        eat();
        if (auto r = read_ident("alse"); !r) return r.error();
        found = Found::of(false);
        break;
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        auto n = read_number();
        if (!n) return n.error();
        found = n->found();
        break;
    }
    case '"': {
        eat();
        auto s = read_string();
        if (!s) return s.error();
        found = Found::of_string(*s);
        break;
    }
    case '[':
        found = Found::sequence();
        break;
    case '{':
        found = Found::map();
        break;
    default:
        return peek_error(syntax::expected_value);
    }
    return fix(invalid_type(found, expected));
}

} // namespace storvane::json
