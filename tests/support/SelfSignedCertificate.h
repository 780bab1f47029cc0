#pragma once

#include <expected>
#include <string>

namespace storvane::test_support {

// A fresh P-256 key and a certificate for the names "localhost" and
// "service.test" (the name tests reach the service by through a proxy),
// not for 127.0.0.1, signed with that same key, both as PEM text.
struct SelfSignedCertificate {
    std::string certificate_pem;
    std::string private_key_pem;

    static std::expected<SelfSignedCertificate, std::string> generate();
};

} // namespace storvane::test_support
