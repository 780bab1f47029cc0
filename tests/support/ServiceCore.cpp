/*
 * Decides what happens to each request and keeps track of the open inbox sockets, with one mutex
 * over all shared state. A request is recorded first, then meets any fault for its path, then the
 * route lookup and the token check, and last its handler. Handlers and socket sends run after the
 * mutex is released, because it isn't recursive and both may lead back into the core.
 */
#include "ServiceCore.h"

#include <algorithm>

namespace storvane::test_support {

ServiceCore::ServiceCore(std::string token) {
    data_.token = std::move(token);
}

void ServiceCore::add_route(std::string method, std::string_view pattern, Access access, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.add(std::move(method), pattern, access, std::move(handler));
}

ServiceCore::Plan ServiceCore::handle(ServiceRequest request) {
    Plan plan;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Rebuilds the target from its parts: path "/a" with the pairs n=1 and limit=2 gives
        // "/a?n=1&limit=2".
        std::string target = request.path;
        for (std::size_t i = 0; i < request.query.size(); ++i)
            target += (i == 0 ? "?" : "&") + request.query[i].first + "=" + request.query[i].second;
        // Recorded before any check, so requests that end in a fault, a 404 or a 401 are listed
        // too.
        data_.requests.push_back(RecordedRequest{request.method, std::move(target), request.authorization,
                                                 request.content_type, request.body});

        if (auto it = data_.faults.find(request.path); it != data_.faults.end()) {
            // Copied because the entry may be erased on the next line. A count of 1 drops to 0 and
            // removes the fault after this request; a count of -1 is never decremented and stays
            // until cleared.
            Fault const fault = it->second;
            if (it->second.times > 0 && --it->second.times == 0) data_.faults.erase(it);
            plan.delay = fault.delay;
            plan.drop = fault.drop;
            plan.mid_body = fault.mid_body;
            plan.gate = fault.gate;
            // A replaced reply skips the route and the token check, so its handler has no side
            // effects. A missing status becomes 200 and a missing body becomes empty. Faults with
            // neither fall through and only shape how the route's own reply goes out.
            if (fault.status || fault.body) {
                plan.reply = ServiceReply::json(fault.status.value_or(200), fault.body.value_or(""));
                return plan;
            }
        }

        auto found = routes_.find(request.method, request.path);
        if (!found.route) {
            plan.reply = found.path_known
                             ? ServiceReply::error(405, "method_not_allowed", "method not allowed")
                             : ServiceReply::error(404, "not_found",
                                                   "no route for " + request.method + " " + request.path);
            return plan;
        }
        // The header is optional, and an absent one compares unequal to any string, so it gets the
        // 401 as well.
        if (found.route->access == Access::bearer && request.authorization != "Bearer " + data_.token) {
            plan.reply = ServiceReply::error(401, "unauthorized", "missing or invalid bearer token");
            return plan;
        }
        // Copied out so that it stays valid after the lock is released, even if another thread
        // changes the routes meanwhile.
        handler = found.route->handler;
        request.params = std::move(found.params);
    }
    // Outside the lock: handlers take it themselves, and may call back.
    plan.reply = handler(request);
    return plan;
}

// Only a weak reference is kept, so being listed here doesn't keep a socket alive.
void ServiceCore::attach(std::shared_ptr<InboxSocket> const& socket) {
    {
        std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
    }
    sockets_changed_.notify_all();
}

void ServiceCore::detach(InboxSocket const* socket) {
    {
        std::lock_guard lock(mutex_);
        // Entries whose socket has already been destroyed are swept out along with the given one.
        std::erase_if(sockets_, [socket](auto const& weak) {
            auto const strong = weak.lock();
            return !strong || strong.get() == socket;
        });
    }
    sockets_changed_.notify_all();
}

void ServiceCore::signal_inbox(InboxFrame frame) {
    // Strong references keep each socket alive until its frame is sent, even if it detaches after
    // the lock is released.
    std::vector<std::shared_ptr<InboxSocket>> open;
    {
        std::lock_guard lock(mutex_);
        for (auto const& weak : sockets_) {
            if (auto strong = weak.lock()) open.push_back(std::move(strong));
        }
    }
    for (auto const& socket : open)
        socket->send(frame);
}

std::size_t ServiceCore::inbox_socket_count() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::ranges::count_if(sockets_, [](auto const& weak) { return !weak.expired(); }));
}

// Waits for exactly this number, so it also serves to wait for sockets to close, with 0 for none
// left. Gives false if the number isn't reached in time.
bool ServiceCore::wait_for_inbox_sockets(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return sockets_changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::ranges::count_if(
                   sockets_, [](auto const& weak) { return !weak.expired(); })) == count;
    });
}

} // namespace storvane::test_support
