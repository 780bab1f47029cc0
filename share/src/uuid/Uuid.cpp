#include "uuid/Uuid.h"

namespace storvane::uuid {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character that starts at byte k, decoded for the message (a whole
// UTF-8 sequence, not one of its bytes).
std::string_view character_at(std::string_view text, std::size_t k) {
    auto c = static_cast<unsigned char>(text[k]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    return text.substr(k, std::min(length, text.size() - k));
}

} // namespace

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
    std::string_view body = text;
    std::size_t offset = 0;
    bool wrapped = false;
    if (text.size() == 45 && text.starts_with("urn:uuid:")) {
        body = text.substr(9);
        offset = 9;
        wrapped = true;
    } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        body = text.substr(1, 36);
        offset = 1;
        wrapped = true;
    }

    // Positions in messages count characters from 1.
    std::size_t character = offset;
    for (std::size_t k = 0; k < body.size();) {
        std::string_view ch = character_at(body, k);
        ++character;
        if (ch.size() != 1 || (hex_value(ch[0]) < 0 && ch[0] != '-'))
            return std::unexpected("invalid character: found `" + std::string(ch) + "` at " +
                                   std::to_string(character));
        k += ch.size();
    }

    std::array<std::string_view, 5> groups;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        auto dash = body.find('-', start);
        if (count < groups.size())
            groups[count] = body.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        ++count;
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }

    std::string digits;
    if (count == 1 && !wrapped) {
        if (body.size() != 32)
            return std::unexpected("invalid length: found " + std::to_string(text.size()));
        digits = body;
    } else if (count == 5) {
        static constexpr std::size_t lengths[] = {8, 4, 4, 4, 12};
        for (std::size_t g = 0; g < 5; ++g) {
            if (groups[g].size() != lengths[g])
                return std::unexpected("invalid group length in group " + std::to_string(g) + ": expected " +
                                       std::to_string(lengths[g]) + ", found " + std::to_string(groups[g].size()));
            digits += groups[g];
        }
    } else {
        return std::unexpected("invalid group count: expected 5, found " + std::to_string(count));
    }
    if (digits.size() != 32)
        return std::unexpected(std::string("failed to parse a UUID"));

    Uuid id;
    for (std::size_t k = 0; k < 16; ++k)
        id.bytes[k] = static_cast<std::uint8_t>(hex_value(digits[2 * k]) << 4 | hex_value(digits[2 * k + 1]));
    return id;
}

void Uuid::append_to(std::string& out) const {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            out += '-';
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
