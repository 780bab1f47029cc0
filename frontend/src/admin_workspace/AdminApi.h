#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "domain/Replies.h"
#include "http/Client.h"

// The administrator workspace's own reads of the service: the two lists
// that are fetched on demand instead of coming through the inbox.
namespace storvane::admin_workspace {

// A copyable handle; copies share the HTTP client.
struct AdminApi {
    std::string token;
    http::Client client;
    // The service's REST base, ending in "/api/v3".
    std::string base_url;
};

// Builds the handle with an HTTP client whose every request ends within
// `request_timeout`, through `proxy`. Fails only when TLS cannot be set up,
// with "admin HTTP client configuration must be valid" before the reason.
http::Result<AdminApi> build_admin_api(std::string token, std::string base_url,
                                       boost::asio::any_io_executor io,
                                       std::chrono::steady_clock::duration request_timeout,
                                       http::ProxyConfiguration proxy = {});

// A list as the service sent it, or the text to show instead.
template <class T> using AdminListResult = std::expected<std::vector<T>, std::string>;

// GET /admin/provider-certifications. Texts: "The request timed out. Try
// again.", "Unable to connect to the server.", the service's refusal
// message, "Unable to load certification applications." for a refusal
// without one, "The certification application response was invalid." for a
// reply that cannot be read.
boost::asio::awaitable<AdminListResult<domain::ProviderCertificationListItem>>
list_provider_certifications(AdminApi api);

// GET /admin/contact-inquiries; the same texts with "Unable to load contact
// inquiries." and "The contact inquiry response was invalid.".
boost::asio::awaitable<AdminListResult<domain::ContactInquiry>> list_contact_inquiries(AdminApi api);

} // namespace storvane::admin_workspace
