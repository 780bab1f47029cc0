#include "uuid/Uuid.h"

#include <algorithm>

namespace storvane::uuid {

namespace {

constexpr std::string_view urn_prefix = "urn:uuid:";
constexpr std::size_t group_lengths[] = {8, 4, 4, 4, 12};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character that starts at byte k, for the message (a whole UTF-8
// sequence, not one of its bytes).
std::string_view character_at(std::string_view text, std::size_t k) {
    auto c = static_cast<unsigned char>(text[k]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    return text.substr(k, std::min(length, text.size() - k));
}

// Reads 2 * out.size() hexadecimal digits, hyphens skipped where `grouped`
// puts them; false on anything else.
bool read_digits(std::string_view body, bool grouped, std::array<std::uint8_t, 16>& out) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < 16; ++k) {
        if (grouped && (k == 4 || k == 6 || k == 8 || k == 10)) {
            if (body[at] != '-') return false;
            ++at;
        }
        int high = hex_value(body[at]);
        int low = hex_value(body[at + 1]);
        if (high < 0 || low < 0) return false;
        out[k] = static_cast<std::uint8_t>(high << 4 | low);
        at += 2;
    }
    return true;
}

// Why a text that is none of the four forms was refused: the first
// character that is neither a digit nor a hyphen, else the length of an
// ungrouped text, else the number of groups, else the first group of the
// wrong length. Braces around the text and the URN prefix are taken off
// whatever the length, so that a grouped form inside them is judged by its
// groups.
std::string fault_of(std::string_view text) {
    std::string_view body = text;
    std::size_t offset = 0;
    bool wrapped = false;
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        body = text.substr(1, text.size() - 2);
        offset = 1;
        wrapped = true;
    } else if (text.starts_with(urn_prefix)) {
        body = text.substr(urn_prefix.size());
        offset = urn_prefix.size();
        wrapped = true;
    }

    // Positions count from 1 in the whole text; everything before a fault
    // is ASCII, so bytes and characters agree.
    std::size_t hyphens = 0;
    for (std::size_t k = 0; k < body.size(); ++k) {
        if (body[k] == '-') {
            ++hyphens;
        } else if (hex_value(body[k]) < 0) {
            return "invalid character: found `" + std::string(character_at(body, k)) + "` at " +
                   std::to_string(k + offset + 1);
        }
    }
    if (hyphens == 0 && !wrapped) return "invalid length: found " + std::to_string(text.size());
    if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
    std::size_t start = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        std::size_t end = g < 4 ? body.find('-', start) : body.size();
        if (end - start != group_lengths[g])
            return "invalid group length in group " + std::to_string(g) + ": expected " +
                   std::to_string(group_lengths[g]) + ", found " + std::to_string(end - start);
        start = end + 1;
    }
    return "failed to parse a UUID";
}

} // namespace

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
    // The four forms are told apart by their length.
    Uuid id;
    bool read = false;
    switch (text.size()) {
    case 32:
        read = read_digits(text, false, id.bytes);
        break;
    case 36:
        read = read_digits(text, true, id.bytes);
        break;
    case 38:
        read = text.front() == '{' && text.back() == '}' && read_digits(text.substr(1, 36), true, id.bytes);
        break;
    case 45:
        read = text.starts_with(urn_prefix) && read_digits(text.substr(urn_prefix.size()), true, id.bytes);
        break;
    default:
        break;
    }
    if (read) return id;
    return std::unexpected(fault_of(text));
}

void Uuid::append_to(std::string& out) const {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10) out += '-';
        out += hex[bytes[k] >> 4];
        out += hex[bytes[k] & 0xf];
    }
}

std::string Uuid::to_string() const {
    std::string out;
    out.reserve(36);
    append_to(out);
    return out;
}

} // namespace storvane::uuid
