#pragma once

// A TLS loopback service whose self-signed certificate this process trusts
// through OpenSSL's SSL_CERT_FILE, which takes the place of the system's
// store file. The variable counts only before the process's TLS context is
// made, so a test program registers the environment before any test runs:
//
//   [[maybe_unused]] auto* const trust =
//       ::testing::AddGlobalTestEnvironment(new storvane::testing::TrustedTlsService);
//
// The certificate names "localhost": address the service by that name.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TestService.h"

namespace storvane::testing {

class TrustedTlsService : public ::testing::Environment {
  public:
    void SetUp() override {
        auto started = test_support::TestService::start({"tls-token", true});
        ASSERT_TRUE(started) << started.error();
        running() = std::move(*started);
        store_ = std::filesystem::temp_directory_path() /
                 ("storvane-trusted-" + std::to_string(::getpid()) + ".pem");
        std::ofstream(store_) << running()->certificate_pem();
        ::setenv("SSL_CERT_FILE", store_.c_str(), 1);
    }

    void TearDown() override {
        running().reset();
        std::filesystem::remove(store_);
    }

    static test_support::TestService& service() { return *running(); }

    // "https://localhost:<port>" followed by `path`.
    static std::string url(std::string const& path) {
        return "https://localhost:" + std::to_string(running()->port()) + path;
    }

  private:
    static std::unique_ptr<test_support::TestService>& running() {
        static std::unique_ptr<test_support::TestService> service;
        return service;
    }

    std::filesystem::path store_;
};

} // namespace storvane::testing
