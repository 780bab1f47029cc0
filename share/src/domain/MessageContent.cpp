/*
 * Compiles MessageContent's special members and its equality in one place.
 */
#include "domain/MessageContent.h"

namespace storvane::domain {

MessageContent::MessageContent() noexcept = default;
MessageContent::MessageContent(MessageContent const&) = default;
MessageContent::MessageContent(MessageContent&&) noexcept = default;
MessageContent& MessageContent::operator=(MessageContent const&) = default;
MessageContent& MessageContent::operator=(MessageContent&&) noexcept = default;
MessageContent::~MessageContent() = default;

bool operator==(MessageContent const& a, MessageContent const& b) {
    // The casts select std::variant's own comparison; a plain a == b would pick this function
    // again and recurse without end.
    return static_cast<MessageContent::variant const&>(a) == static_cast<MessageContent::variant const&>(b);
}

} // namespace storvane::domain
