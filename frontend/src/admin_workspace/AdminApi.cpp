#include "admin_workspace/AdminApi.h"

#include <string_view>

#include "domain/Payloads.h"

namespace storvane::admin_workspace {

namespace {

struct ListTexts {
    std::string_view refused;
    std::string_view invalid;
};

// One GET of a list: transport failures in the shared words, a refusal by
// its ErrorResponse message, anything unreadable after a success status as
// the list's own invalid-reply text.
template <class T, class Parse>
boost::asio::awaitable<AdminListResult<T>> fetch_admin_list(AdminApi api, std::string path, Parse parse,
                                                            ListTexts texts) {
    http::Request request;
    request.url = api.base_url + path;
    request.bearer_token = api.token;
    auto sending = api.client.send(std::move(request));
    auto reply = co_await std::move(sending);
    if (!reply) {
        auto const& error = reply.error();
        // Failing while the body was read: the service had answered.
        if (error.status) {
            bool const success = *error.status >= 200 && *error.status <= 299;
            co_return std::unexpected(std::string(success ? texts.invalid : texts.refused));
        }
        co_return std::unexpected(std::string(error.timed_out() ? "The request timed out. Try again."
                                                                : "Unable to connect to the server."));
    }
    if (!reply->is_success()) {
        auto refusal = domain::parse_error_response(reply->body);
        co_return std::unexpected(refusal ? std::move(refusal->message) : std::string(texts.refused));
    }
    auto list = parse(reply->body);
    if (!list) co_return std::unexpected(std::string(texts.invalid));
    co_return std::move(*list);
}

} // namespace

http::Result<AdminApi> build_admin_api(std::string token, std::string base_url,
                                       boost::asio::any_io_executor io,
                                       std::chrono::steady_clock::duration request_timeout,
                                       http::ProxyConfiguration proxy) {
    auto client =
        http::Client::create(std::move(io), http::Timeouts::whole_request(request_timeout), std::move(proxy));
    if (!client) {
        auto error = std::move(client.error());
        error.message = "admin HTTP client configuration must be valid: " + error.message;
        return std::unexpected(std::move(error));
    }
    return AdminApi{std::move(token), std::move(*client), std::move(base_url)};
}

boost::asio::awaitable<AdminListResult<domain::ProviderCertificationListItem>>
list_provider_certifications(AdminApi api) {
    return fetch_admin_list<domain::ProviderCertificationListItem>(
        std::move(api), "/admin/provider-certifications", &domain::parse_provider_certification_list,
        {"Unable to load certification applications.",
         "The certification application response was invalid."});
}

boost::asio::awaitable<AdminListResult<domain::ContactInquiry>> list_contact_inquiries(AdminApi api) {
    return fetch_admin_list<domain::ContactInquiry>(
        std::move(api), "/admin/contact-inquiries", &domain::parse_contact_inquiry_list,
        {"Unable to load contact inquiries.", "The contact inquiry response was invalid."});
}

} // namespace storvane::admin_workspace
