#pragma once

#include <memory>
#include <string>

#include "http/Error.h"
#include "http/Url.h"

namespace boost::asio::ssl {
class context;
}
struct ssl_st;

namespace storvane::http {

// The process's TLS client context: it trusts the system's certificate
// store, verifies the peer and speaks TLS 1.2 or later. Made on first use
// and then shared by every connection (OpenSSL allows that once it is set
// up), so the store is read once and not per client.
Result<std::shared_ptr<boost::asio::ssl::context>> tls_context();

// Names the host for SNI and requires the peer's certificate to be issued
// for it (its DNS name, or its address when the URL holds one).
Status expect_peer(ssl_st* ssl, Url const& url);

// Why certificate verification failed, as " (reason)", or nothing when it
// did not fail.
std::string verification_failure(ssl_st* ssl);

} // namespace storvane::http
