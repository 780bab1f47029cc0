#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "InboxSocket.h"
#include "RouteTable.h"
#include "ServiceTypes.h"

namespace storvane::test_support {

struct Account {
    std::string password;
    std::string role;
};

struct Download {
    std::string content;
    bool chunked = false;
};

// Everything the service knows; guarded by the core's mutex.
struct ServiceData {
    std::string token;
    std::map<std::int64_t, std::string> messages;                            // by inbox id
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> categories; // id -> (revision, JSON)
    std::map<std::string, std::string> profiles;                             // user id -> JSON
    std::vector<RecordedPost> posts;
    PostResponder post_responder;
    std::map<std::string, Account> accounts; // by e-mail
    std::optional<std::string> release;
    std::map<std::string, Download> downloads;
    std::string contact_inquiries = "[]";
    std::string provider_certifications = "[]";
    std::map<std::string, Fault> faults; // by path
    std::vector<RecordedRequest> requests;
};

// The service without its transport: routes, state, faults and the open
// inbox sockets. The listeners turn each request into a plan and carry it
// out.
class ServiceCore {
  public:
    explicit ServiceCore(std::string token);

    struct Plan {
        ServiceReply reply;
        std::chrono::milliseconds delay{0};
        bool drop = false;
        bool mid_body = false;
        std::shared_ptr<ReplyGate> gate;
    };
    Plan handle(ServiceRequest request);

    void add_route(std::string method, std::string_view pattern, Access access, Handler handler);

    template <class F> decltype(auto) with_data(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(data_);
    }

    void attach(std::shared_ptr<InboxSocket> const& socket);
    void detach(InboxSocket const* socket);
    void signal_inbox(InboxFrame frame);
    std::size_t inbox_socket_count();
    bool wait_for_inbox_sockets(std::size_t count, std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable sockets_changed_;
    ServiceData data_;
    RouteTable routes_;
    std::vector<std::weak_ptr<InboxSocket>> sockets_;
};

} // namespace storvane::test_support
