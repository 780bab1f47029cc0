/*
 * Builds the one OpenSSL client context that all callers share and ties each connection to the
 * host of its URL. expect_peer has to run on a connection's handle before the handshake, which
 * then checks the certificate against what it set; verification_failure reads the same handle
 * afterwards.
 */
#include "http/TlsContext.h"

#include <mutex>

#include <boost/asio/ssl/context.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace storvane::http {

namespace ssl = boost::asio::ssl;

namespace {

Result<std::shared_ptr<ssl::context>> make_tls_context() {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    boost::system::error_code ec;
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                         ec);
    // Each step runs only while ec is clear, so the message reports the first failure and not a
    // later one.
    if (!ec) context->set_default_verify_paths(ec);
    if (!ec) context->set_verify_mode(ssl::verify_peer, ec);
    if (ec) return fail(ErrorKind::tls, "unable to set up TLS: " + ec.message());
    return context;
}

} // namespace

Result<std::shared_ptr<ssl::context>> tls_context() {
    static std::mutex mutex;
    static std::shared_ptr<ssl::context> made;
    std::lock_guard lock(mutex);
    if (!made) {
        // A failed setup is not kept: `made` stays empty, and the next call tries again.
        auto context = make_tls_context();
        if (!context) return context;
        made = std::move(*context);
    }
    return made;
}

Status expect_peer(ssl_st* ssl, Url const& url) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool ok = false;
    if (url.host_is_address()) {
        // Addresses are not sent as SNI (RFC 6066); the certificate must
        // name the address itself.
        ok = X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str()) == 1;
    } else {
        ok = SSL_set_tlsext_host_name(ssl, url.host.c_str()) == 1 &&
             X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), url.host.size()) == 1;
    }
    if (!ok) return fail(ErrorKind::tls, "unable to set up TLS for " + url.authority());
    return {};
}

std::string verification_failure(ssl_st* ssl) {
    auto const result = SSL_get_verify_result(ssl);
    // Also the result when the handshake ended before a certificate was checked, so a timeout gets
    // no suffix.
    if (result == X509_V_OK) return {};
    return std::string(" (") + X509_verify_cert_error_string(result) + ")";
}

} // namespace storvane::http
