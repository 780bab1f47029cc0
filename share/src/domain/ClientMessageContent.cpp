/*
 * Holds the single definitions of ClientMessageContent's special members and equality, so that
 * including files do not generate them again.
 */
#include "domain/ClientMessageContent.h"

namespace storvane::domain {

ClientMessageContent::ClientMessageContent() noexcept = default;
ClientMessageContent::ClientMessageContent(ClientMessageContent const&) = default;
ClientMessageContent::ClientMessageContent(ClientMessageContent&&) noexcept = default;
ClientMessageContent& ClientMessageContent::operator=(ClientMessageContent const&) = default;
ClientMessageContent& ClientMessageContent::operator=(ClientMessageContent&&) noexcept = default;
ClientMessageContent::~ClientMessageContent() = default;

bool operator==(ClientMessageContent const& a, ClientMessageContent const& b) {
    // The casts select std::variant's own comparison; a plain a == b would choose this operator
    // again and recurse without end.
    return static_cast<ClientMessageContent::variant const&>(a) ==
           static_cast<ClientMessageContent::variant const&>(b);
}

} // namespace storvane::domain
