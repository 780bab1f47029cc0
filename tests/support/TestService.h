#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceTypes.h"

namespace storvane::test_support {

class ServiceCore;

// A stand-in for the operations service on 127.0.0.1, on a free port, with
// its own I/O thread. Every control function is safe to call from any
// thread while clients talk to it.
//
// Routes (under base_url() = origin + "/api/v3"; "bearer" routes answer 401
// with an ErrorResponse body unless "Authorization: Bearer <token>"):
//   GET  /message-sync?after_inbox_id=N&limit=L     bearer  inbox pages
//   GET  /product-categories?after_revision=N        bearer  category changes
//   GET  /users/{id}                                 open    profiles
//   POST /conversations/{id}/messages                bearer  recorded commands
//   GET  /inbox-events (WebSocket)                   bearer  change signals
//   POST /auth/login, /auth/register                 open    accounts
//   GET  /auth/session, POST /auth/logout            bearer  204
//   GET  /app/releases/windows/latest                open    release manifest
//   GET  /admin/contact-inquiries                    bearer  stored JSON array
//   GET  /admin/provider-certifications              bearer  stored JSON array
// and GET origin + /downloads/{name} (open) for release files.
class TestService {
  public:
    struct Options {
        std::string token = "test-token";
        // Serve https (no WebSocket) with a self-signed certificate for the
        // names "localhost" and "service.test" only.
        bool tls = false;
        // Listen on this port of 127.0.0.1; 0 lets the system pick one.
        std::uint16_t port = 0;
    };

    static std::expected<std::unique_ptr<TestService>, std::string> start(Options options);
    static std::expected<std::unique_ptr<TestService>, std::string> start() { return start(Options{}); }
    ~TestService();

    std::uint16_t port() const { return port_; }
    std::string origin() const;
    std::string base_url() const;
    std::string inbox_events_url() const;
    std::string download_url(std::string_view name) const;
    // The TLS certificate as PEM; empty without TLS.
    std::string const& certificate_pem() const { return certificate_pem_; }

    void set_token(std::string token);

    // Inbox: raw VisibleMessage JSON, paged by "inbox_id". A page holds the
    // messages after `after_inbox_id`, at most `limit` (500 when absent);
    // next_inbox_id is the last one's id (or `after_inbox_id` when empty)
    // and has_more tells whether any follow.
    std::expected<void, std::string> add_message(std::string visible_message_json);
    std::expected<void, std::string> add_messages(std::vector<std::string> visible_messages_json);
    void clear_messages();
    // Appends one message after the inbox's last one, in one step with
    // choosing its inbox id: `write` gets that id and gives the message's
    // VisibleMessage JSON, or why there is none (then nothing is added).
    // Gives the id. Signals nothing.
    std::expected<std::int64_t, std::string> append_message(
        std::function<std::expected<std::string, std::string>(std::int64_t inbox_id)> const& write);

    // Categories: raw ProductCategory JSON by "id", changed at "revision".
    // A reply lists those whose revision is above `after_revision`, in
    // revision order; next_revision is the highest revision known.
    std::expected<void, std::string> add_category(std::string product_category_json);

    void set_profile(std::string user_id, std::string user_profile_json);

    // Commands.
    std::vector<RecordedPost> posts() const;
    void set_post_responder(PostResponder responder);

    // The inbox WebSocket.
    void signal_inbox(InboxFrame frame = InboxFrame::text);
    std::size_t inbox_socket_count() const;
    bool wait_for_inbox_sockets(std::size_t count, std::chrono::milliseconds timeout) const;

    // Sign-in: login with these credentials answers the service's token.
    void add_account(std::string email, std::string password, std::string role);

    // Self-update.
    void set_release(std::string windows_app_release_json);
    void set_download(std::string name, std::string content, bool chunked = false);

    // Administrator lists: the JSON arrays answered as they stand.
    void set_contact_inquiries(std::string json_array);
    void set_provider_certifications(std::string json_array);

    // Faults by path (without query, e.g. "/api/v3/message-sync").
    void set_fault(std::string path, Fault fault);
    void clear_faults();

    // Every request received, in order.
    std::vector<RecordedRequest> requests() const;
    // How many requests have been received, without copying them.
    std::size_t request_count() const;

    // Adds a route or replaces a built-in one (the later route wins).
    void add_route(std::string method, std::string_view pattern, Access access, Handler handler);

  private:
    struct Runtime;
    TestService(std::unique_ptr<Runtime> runtime, std::shared_ptr<ServiceCore> core, std::uint16_t port,
                std::string certificate_pem);

    std::unique_ptr<Runtime> runtime_;
    std::shared_ptr<ServiceCore> core_;
    std::uint16_t port_ = 0;
    std::string certificate_pem_;
};

} // namespace storvane::test_support
