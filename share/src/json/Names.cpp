/*
 * Turns the names of variants on the wire into positions, from JSON text through a Cursor or from
 * a parsed Value. The readers first settle which shape was found; those given a name then end in
 * NameTable::find, so an unknown name gives the same message on both roads. On text that error
 * also passes through the cursor, while from a tree it comes back as find made it.
 */
#include "json/Names.h"

#include "base/Try.h"

namespace storvane::json {

std::string snake_case(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t k = 0; k < name.size(); ++k) {
        char c = name[k];
        if (c >= 'A' && c <= 'Z') {
            // The first letter gets no underscore and each later capital gets its own, so "ABTest"
            // becomes "a_b_test".
            if (k) out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

NameTable::NameTable(std::vector<std::string> names) : names_(std::move(names)) {
    views_.reserve(names_.size());
    for (std::size_t k = 0; k < names_.size(); ++k) {
        views_.push_back(names_[k]);
        // The key is a view of the string in names_, which is complete by now and does not grow
        // again. A repeated name keeps its first position, since emplace does not overwrite.
        index_.emplace(views_.back(), k);
    }
}

Result<std::size_t> NameTable::find(std::string_view name) const {
    if (auto it = index_.find(name); it != index_.end()) return it->second;
    return fail(unknown_variant(name, views_));
}

namespace {

Result<std::size_t> find_here(Cursor& c, NameTable const& names, std::string_view name) {
    auto k = names.find(name);
    if (!k) return fail(c.fix(std::move(k).error()));
    return k;
}

} // namespace

Result<std::size_t> read_variant_identifier(Cursor& c, NameTable const& names) {
    int b = c.skip_blanks();
    if (b == end_of_input) return fail(c.peek_error(syntax::eof_value));
    if (b != '"') return fail(c.invalid_type_here("variant identifier"));
    c.eat();
    std::string_view name = SV_TRY(c.read_string());
    return find_here(c, names, name);
}

Result<std::size_t> read_name(Cursor& c, NameTable const& names) {
    int b = c.skip_blanks();
    if (b == end_of_input) return fail(c.peek_error(syntax::eof_value));
    if (b == '"') return read_variant_identifier(c, names);
    if (b != '{') return fail(c.peek_error(syntax::expected_value));

    SV_CHECK(c.enter());
    c.eat();
    b = c.skip_blanks();
    if (b == end_of_input) return fail(c.peek_error(syntax::eof_object));
    if (b == '}') return fail(c.peek_error(syntax::expected_value));
    if (b != '"') return fail(c.peek_error(syntax::key_must_be_a_string));
    c.eat();
    std::string_view name = SV_TRY(c.read_string());
    // Looked up before the colon and the value are read, so an unknown name is reported ahead of
    // anything wrong after it.
    std::size_t k = SV_TRY(find_here(c, names, name));
    SV_CHECK(c.colon());

    // The entry's value must be null.
    b = c.skip_blanks();
    if (b == end_of_input) return fail(c.peek_error(syntax::eof_value));
    if (b == 'n') {
        c.eat();
        SV_CHECK(c.read_ident("ull"));
    } else {
        return fail(c.invalid_type_here("unit"));
    }

    // The byte looked at is named, as for every unexpected character.
    b = c.skip_blanks();
    if (b == end_of_input) return fail(c.peek_error(syntax::eof_object));
    if (b != '}') return fail(c.peek_error(syntax::expected_value));
    c.eat();
    c.leave();
    return k;
}

Result<std::size_t> read_name(Value const& v, NameTable const& names) {
    if (v.kind() == Value::Kind::string) return names.find(v.as_string());
    if (v.kind() != Value::Kind::object) return fail(invalid_type(v.found(), "string or map"));
    auto const& members = v.as_object();
    // Empty and multi-entry objects both stop here, so members[0] exists below.
    if (members.size() != 1) return fail(invalid_value(Found::map(), "map with a single key"));
    std::size_t k = SV_TRY(names.find(members[0].first));
    Value const& content = members[0].second;
    // {"merchant": {}} passes here, though the text reader takes null only.
    bool unit = content.is_null() || (content.kind() == Value::Kind::object && content.as_object().empty());
    if (!unit) return fail(invalid_type(content.found(), "unit"));
    return k;
}

Result<std::size_t> read_variant_identifier(Value const& v, NameTable const& names) {
    if (v.kind() == Value::Kind::string) return names.find(v.as_string());
    if (v.kind() == Value::Kind::unsigned_integer) {
        // With three names, 0 to 2 are positions and 3 gives "variant index 0 <= i < 3". Numbers
        // of another kind fall through to the invalid-type error.
        if (v.as_unsigned() < names.size()) return static_cast<std::size_t>(v.as_unsigned());
        return fail(invalid_value(v.found(), "variant index 0 <= i < " + std::to_string(names.size())));
    }
    return fail(invalid_type(v.found(), "variant identifier"));
}

} // namespace storvane::json
