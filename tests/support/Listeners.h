#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "ServiceCore.h"

namespace boost::asio {
class io_context;
}

namespace storvane::test_support {

struct SelfSignedCertificate;

// Each binds 127.0.0.1 on `port` (a free one when 0), starts accepting on
// `io` and gives the port. The TLS listener presents the given certificate.
std::expected<std::uint16_t, std::string>
listen_plain(boost::asio::io_context& io, std::shared_ptr<ServiceCore> core, std::uint16_t port = 0);
std::expected<std::uint16_t, std::string> listen_tls(boost::asio::io_context& io,
                                                     std::shared_ptr<ServiceCore> core,
                                                     SelfSignedCertificate const& certificate,
                                                     std::uint16_t port = 0);

} // namespace storvane::test_support
