/*
 * Makes a short-lived TLS identity in memory with OpenSSL: a key is generated, a certificate is
 * filled in around it and signed with it, and both are written as PEM into memory BIOs and copied
 * out as strings. Owning pointers hold the OpenSSL objects, so an early return with an error frees
 * what was already made. The signature comes after the names, dates, key and extension, because it
 * covers them all.
 */
#include "SelfSignedCertificate.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace storvane::test_support {

namespace {

template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};

using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// The BIO keeps ownership of the bytes it exposes, so they are copied before the caller's BIO is
// freed.
std::string drain(BIO* bio) {
    char* data = nullptr;
    long const size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The certificate stands as both issuer and subject in the context, as it signs itself.
// X509_add_ext stores a copy, so the local extension is still freed here.
bool add_extension(X509* certificate, int nid, char const* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Extension const extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

} // namespace

std::expected<SelfSignedCertificate, std::string> SelfSignedCertificate::generate() {
    Key const key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Certificate const certificate(X509_new());
    if (!key || !certificate) return std::unexpected(std::string("unable to create a key"));

    X509* const x = certificate.get();
    // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Offsets are seconds from now. Starting an hour back tolerates a client clock that runs
    // slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME* const name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    if (!add_extension(x, NID_subject_alt_name, "DNS:localhost,DNS:service.test") ||
        X509_sign(x, key.get(), EVP_sha256()) == 0)
        return std::unexpected(std::string("unable to sign the certificate"));

    Bio const certificate_bio(BIO_new(BIO_s_mem()));
    Bio const key_bio(BIO_new(BIO_s_mem()));
    if (!certificate_bio || !key_bio || PEM_write_bio_X509(certificate_bio.get(), x) != 1 ||
        PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::unexpected(std::string("unable to write PEM"));
    return SelfSignedCertificate{drain(certificate_bio.get()), drain(key_bio.get())};
}

} // namespace storvane::test_support
