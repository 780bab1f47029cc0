#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/ErrorText.h"
#include "json/JsonReadError.h"
#include "json/Number.h"
#include "json/Syntax.h"

namespace storvane::json {

inline constexpr int end_of_input = -1;

// Reads JSON text token by token. Strings are checked as UTF-8; errors carry
// the line and column of the byte where reading stood. Each object or array
// that a reader enters draws one level from a budget of 128; skipped values
// draw nothing.
class Cursor {
  public:
    static constexpr int nesting_budget = 128;

    explicit Cursor(std::string_view input) : input_(input) {}

    Cursor(Cursor const&) = delete;
    Cursor& operator=(Cursor const&) = delete;

    std::string_view input() const { return input_; }
    std::size_t index() const { return index_; }

    int peek() const {
        return index_ < input_.size() ? static_cast<unsigned char>(input_[index_]) : end_of_input;
    }
    void eat() { ++index_; }

    // Skips blanks (space, tab, line feed, carriage return) and looks at the
    // next byte without taking it.
    int skip_blanks() {
        while (index_ < input_.size()) {
            char c = input_[index_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++index_;
        }
        return end_of_input;
    }

    // An error about the byte just taken (position = the current offset).
    JsonReadError error(std::string_view message) const;
    // An error about the byte being looked at (position = one past it).
    JsonReadError peek_error(std::string_view message) const;
    // Gives an error without a position the current one.
    JsonReadError fix(JsonReadError error) const;

    // Enters an object or array standing at the current byte (not taken yet).
    Status enter() {
        if (--depth_ == 0) return fail(peek_error(syntax::recursion_limit));
        return {};
    }
    void leave() { ++depth_; }

    // Reads a string whose opening quote was already taken. The view stays
    // valid until the next string is read.
    Result<std::string_view> read_string();
    // Reads a number standing at the current byte ('-' or a digit).
    Result<Number> read_number();
    // Takes the rest of null, true or false after its first letter.
    Status read_ident(std::string_view rest);
    // Passes over one whole value without holding it and without drawing on
    // the nesting budget, at any depth. It must be well-formed JSON, refused
    // as a value that is read would be, except that its strings are not
    // decoded nor checked as UTF-8.
    Status skip_value();

    // Inside an array: whether another element follows; handles the comma.
    Result<bool> next_element(bool& first);
    // Inside an object: whether another key follows (its opening quote is
    // left in place); handles the comma.
    Result<bool> next_key(bool& first);
    // Reads a key whose opening quote stands at the current byte.
    Result<std::string_view> read_key() {
        eat();
        return read_string();
    }
    Status colon();

    // The closing checks of an array, an object and the whole document.
    Status end_array();
    Status end_object();
    Status end_document();

    // Closes an array or object after its content was read; an error of the
    // content wins over an error of the close, but the close still moves
    // the position, as the position rules expect.
    Status close_array(Status content) {
        auto end = end_array();
        leave();
        return content ? end : content;
    }
    Status close_object(Status content) {
        auto end = end_object();
        leave();
        return content ? end : content;
    }

    // The invalid-type error for the value at the current position, with the
    // value's words; reads a scalar value to describe it.
    JsonReadError invalid_type_here(std::string_view expected);

  private:
    Status skip_string();
    Status read_escape(bool keep);
    Status read_unicode_escape();
    Result<unsigned> read_hex4();
    Result<double> read_float_tail(bool negative, std::size_t start);

    std::string_view input_;
    std::size_t index_ = 0;
    int depth_ = nesting_budget;
    std::string scratch_;
};

} // namespace storvane::json
