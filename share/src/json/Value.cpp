/*
 * Turns JSON text into a Value tree and a tree back into text. The reader looks at the first byte
 * of a value to choose its branch, takes the tokens from the cursor, and calls itself for the
 * elements of arrays and the members of objects. Reading a whole document adds a check of what
 * follows the value. The writer walks the tree in the same recursive way and leaves the scalars to
 * the functions of Writer.h.
 */
#include "json/Value.h"

#include "base/Try.h"
#include "json/Writer.h"

namespace storvane::json {

// The kind picks the accessor, so each std::get meets the alternative that is held. The empty
// result after the switch is for an index that matches no enumerator, as in a variant left
// valueless by an exception.
Found Value::found() const {
    switch (kind()) {
    case Kind::null:
        return Found::null();
    case Kind::boolean:
        return Found::of(as_bool());
    case Kind::unsigned_integer:
        return Found::of_unsigned(as_unsigned());
    case Kind::signed_integer:
        return Found::of_signed(as_signed());
    case Kind::floating:
        return Found::of_float(as_float());
    case Kind::string:
        return Found::of_string(as_string());
    case Kind::array:
        return Found::sequence();
    case Kind::object:
        return Found::map();
    }
    return {};
}

namespace {

// Reads one value into a tree. The elements and members of the arrays and
// objects being read wait on two stacks shared by every level, so that each
// array or object is allocated once, at its final size.
class TreeReader {
  public:
    explicit TreeReader(Cursor& cursor) : c_(cursor) {}

    // The first byte is looked at before it is taken. Literals and strings eat it and read the
    // rest, while read_number() starts with the digit or minus sign still ahead.
    Result<Value> read() {
        int b = c_.skip_blanks();
        switch (b) {
        case end_of_input:
            return fail(c_.peek_error(syntax::eof_value));
        case 'n':
            c_.eat();
            SV_CHECK(c_.read_ident("ull"));
            return Value();
        case 't':
            c_.eat();
            SV_CHECK(c_.read_ident("rue"));
            return Value(true);
        case 'f':
            c_.eat();
            SV_CHECK(c_.read_ident("alse"));
            return Value(false);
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
            Number n = SV_TRY(c_.read_number());
            switch (n.kind) {
            case Number::Kind::unsigned_integer:
                return Value::of_unsigned(n.u);
            case Number::Kind::signed_integer:
                return Value::of_signed(n.i);
            case Number::Kind::floating:
                return Value::of_float(n.f);
            }
            return Value();
        }
        case '"': {
            c_.eat();
            std::string_view s = SV_TRY(c_.read_string());
            // The view is copied, so the tree owns its text.
            return Value(std::string(s));
        }
        case '[':
            return read_array();
        case '{':
            return read_object();
        default:
            return fail(c_.peek_error(syntax::expected_value));
        }
    }

  private:
    Result<Value> read_array() {
        SV_CHECK(c_.enter());
        c_.eat();
        // Entries below base belong to the enclosing arrays. For [1,[2,3]] the inner array has
        // base 1, moves out entries 1 and 2 and leaves one entry; the outer one then pushes the
        // inner array and takes both of its own from base 0.
        std::size_t const base = items_.size();
        // The lambda confines the early returns of SV_TRY, so a failed element still reaches
        // close_array() before the method is left.
        auto content = [&]() -> Status {
            bool first = true;
            while (SV_TRY(c_.next_element(first)))
                items_.push_back(SV_TRY(read()));
            return {};
        }();
        SV_CHECK(c_.close_array(std::move(content)));
        // The iterator is made only now because push_back() may reallocate the stack. That is also
        // why base is an index.
        auto const from = items_.begin() + static_cast<std::ptrdiff_t>(base);
        Value::Array array(std::make_move_iterator(from), std::make_move_iterator(items_.end()));
        items_.erase(from, items_.end());
        return Value(std::move(array));
    }

    Result<Value> read_object() {
        SV_CHECK(c_.enter());
        c_.eat();
        std::size_t const base = members_.size();
        auto content = [&]() -> Status {
            bool first = true;
            while (SV_TRY(c_.next_key(first))) {
                std::string key(SV_TRY(c_.read_key()));
                SV_CHECK(c_.colon());
                Value item = SV_TRY(read());
                // The member is pushed once its value is complete. A nested object has removed its
                // own members by then, so those of this object lie side by side from base on.
                members_.emplace_back(std::move(key), std::move(item));
            }
            return {};
        }();
        SV_CHECK(c_.close_object(std::move(content)));
        auto const from = members_.begin() + static_cast<std::ptrdiff_t>(base);
        Value::Object object(std::make_move_iterator(from), std::make_move_iterator(members_.end()));
        members_.erase(from, members_.end());
        return Value(std::move(object));
    }

    Cursor& c_;
    std::vector<Value> items_;
    std::vector<Value::Member> members_;
};

} // namespace

// Errors pass through cursor.fix() once, here, and not at each level of the recursion. Every call
// has a new reader, so entries left on the stacks by a failure are dropped with it.
Result<Value> read_value(Cursor& cursor) {
    auto value = TreeReader(cursor).read();
    if (!value) return fail(cursor.fix(std::move(value).error()));
    return value;
}

Result<Value> parse_value(std::string_view text) {
    Cursor cursor(text);
    Value value = SV_TRY(read_value(cursor));
    SV_CHECK(cursor.end_document());
    return value;
}

// Members are written in stored order, repeated keys included. A non-finite number comes out as
// null, so it reads back as a different kind.
void write_value(std::string& out, Value const& value) {
    switch (value.kind()) {
    case Value::Kind::null:
        write_null(out);
        break;
    case Value::Kind::boolean:
        write_bool(out, value.as_bool());
        break;
    case Value::Kind::unsigned_integer:
        write_u64(out, value.as_unsigned());
        break;
    case Value::Kind::signed_integer:
        write_i64(out, value.as_signed());
        break;
    case Value::Kind::floating:
        write_double(out, value.as_float());
        break;
    case Value::Kind::string:
        write_string(out, value.as_string());
        break;
    case Value::Kind::array: {
        out += '[';
        bool first = true;
        for (auto const& item : value.as_array()) {
            if (!first) out += ',';
            first = false;
            write_value(out, item);
        }
        out += ']';
        break;
    }
    case Value::Kind::object: {
        out += '{';
        bool first = true;
        for (auto const& [key, item] : value.as_object()) {
            if (!first) out += ',';
            first = false;
            write_string(out, key);
            out += ':';
            write_value(out, item);
        }
        out += '}';
        break;
    }
    }
}

} // namespace storvane::json
