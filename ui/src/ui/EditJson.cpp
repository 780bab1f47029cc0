#include <string_view>

#include "base/Try.h"
#include "json/Utf8.h"
#include "json/Value.h"
#include "json/Writer.h"
#include "ui/Edit.h"

namespace storvane::ui {

namespace {

// Service strings are usually well-formed; a malformed byte becomes U+FFFD
// so that the batch stays valid JSON text for the page.
std::string repaired_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t k = 0;
    while (k < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[k]);
        std::size_t length = b < 0x80           ? 1
                             : (b >> 5) == 0x6  ? 2
                             : (b >> 4) == 0xe  ? 3
                             : (b >> 3) == 0x1e ? 4
                                                : 0;
        if (length > 0 && k + length <= bytes.size() && json::is_valid_utf8(bytes.substr(k, length))) {
            out.append(bytes.substr(k, length));
            k += length;
        } else {
            json::append_utf8(out, U'\uFFFD');
            ++k;
        }
    }
    return out;
}

void write_text(std::string& out, std::string_view text) {
    if (json::is_valid_utf8(text))
        json::write_string(out, text);
    else
        json::write_string(out, repaired_utf8(text));
}

void write_id(std::string& out, DomId id) {
    out += ',';
    json::write_u64(out, id);
}

} // namespace

std::string to_json(EditList const& edits) {
    std::string out;
    out.reserve(edits.size() * 24 + 2);
    out += '[';
    bool first = true;
    for (auto const& edit : edits) {
        if (!first) out += ',';
        first = false;
        out += '[';
        json::write_u64(out, static_cast<std::uint64_t>(edit.op));
        switch (edit.op) {
        case EditOp::insert:
            write_id(out, edit.parent);
            write_id(out, edit.id);
            write_id(out, edit.before);
            break;
        case EditOp::remove:
            write_id(out, edit.id);
            break;
        case EditOp::set_checked:
            write_id(out, edit.id);
            out += ',';
            json::write_bool(out, edit.bits != 0);
            break;
        case EditOp::set_attribute:
            write_id(out, edit.id);
            out += ',';
            write_text(out, edit.name);
            out += ',';
            write_text(out, edit.value);
            break;
        case EditOp::listen:
            write_id(out, edit.id);
            out += ',';
            write_text(out, edit.name);
            out += ',';
            json::write_u64(out, edit.bits);
            break;
        case EditOp::create_element:
        case EditOp::create_svg_element:
        case EditOp::remove_attribute:
        case EditOp::unlisten:
            write_id(out, edit.id);
            out += ',';
            write_text(out, edit.name);
            break;
        case EditOp::create_text:
        case EditOp::set_text:
        case EditOp::set_value:
            write_id(out, edit.id);
            out += ',';
            write_text(out, edit.value);
            break;
        }
        out += ']';
    }
    out += ']';
    return out;
}

namespace {

json::Result<std::uint64_t> number_at(json::Value::Array const& edit, std::size_t k) {
    if (k >= edit.size() || edit[k].kind() != json::Value::Kind::unsigned_integer)
        return json::fail("edit item " + std::to_string(k) + " is not a number");
    return edit[k].as_unsigned();
}

json::Result<DomId> id_at(json::Value::Array const& edit, std::size_t k) {
    auto n = SV_TRY(number_at(edit, k));
    if (n > 0xffffffffu) return json::fail("edit item " + std::to_string(k) + " is not a node id");
    return static_cast<DomId>(n);
}

json::Result<std::string> text_at(json::Value::Array const& edit, std::size_t k) {
    if (k >= edit.size() || edit[k].kind() != json::Value::Kind::string)
        return json::fail("edit item " + std::to_string(k) + " is not a string");
    return edit[k].as_string();
}

json::Result<Edit> read_edit(json::Value::Array const& items) {
    auto code = SV_TRY(number_at(items, 0));
    if (code < 1 || code > static_cast<std::uint64_t>(EditOp::unlisten))
        return json::fail("unknown edit " + std::to_string(code));
    Edit edit{.op = static_cast<EditOp>(code)};
    std::size_t arity = 3;
    switch (edit.op) {
    case EditOp::insert:
        edit.parent = SV_TRY(id_at(items, 1));
        edit.id = SV_TRY(id_at(items, 2));
        edit.before = SV_TRY(id_at(items, 3));
        arity = 4;
        break;
    case EditOp::remove:
        edit.id = SV_TRY(id_at(items, 1));
        arity = 2;
        break;
    case EditOp::set_checked:
        edit.id = SV_TRY(id_at(items, 1));
        if (items.size() < 3 || items[2].kind() != json::Value::Kind::boolean)
            return json::fail("edit item 2 is not a boolean");
        edit.bits = items[2].as_bool() ? 1 : 0;
        break;
    case EditOp::set_attribute:
        edit.id = SV_TRY(id_at(items, 1));
        edit.name = SV_TRY(text_at(items, 2));
        edit.value = SV_TRY(text_at(items, 3));
        arity = 4;
        break;
    case EditOp::listen: {
        edit.id = SV_TRY(id_at(items, 1));
        edit.name = SV_TRY(text_at(items, 2));
        auto flags = SV_TRY(number_at(items, 3));
        if (flags > 15) return json::fail("unknown listener flags " + std::to_string(flags));
        edit.bits = static_cast<std::uint8_t>(flags);
        arity = 4;
        break;
    }
    case EditOp::create_element:
    case EditOp::create_svg_element:
    case EditOp::remove_attribute:
    case EditOp::unlisten:
        edit.id = SV_TRY(id_at(items, 1));
        edit.name = SV_TRY(text_at(items, 2));
        break;
    case EditOp::create_text:
    case EditOp::set_text:
    case EditOp::set_value:
        edit.id = SV_TRY(id_at(items, 1));
        edit.value = SV_TRY(text_at(items, 2));
        break;
    }
    if (items.size() != arity)
        return json::fail("edit " + std::to_string(code) + " has " + std::to_string(items.size()) + " items");
    return edit;
}

} // namespace

json::Result<EditList> parse_edits(std::string_view text) {
    auto tree = SV_TRY(json::parse_value(text));
    if (tree.kind() != json::Value::Kind::array) return json::fail("a batch of edits is an array");
    EditList edits;
    edits.reserve(tree.as_array().size());
    for (auto const& item : tree.as_array()) {
        if (item.kind() != json::Value::Kind::array) return json::fail("an edit is an array");
        edits.push_back(SV_TRY(read_edit(item.as_array())));
    }
    return edits;
}

} // namespace storvane::ui
