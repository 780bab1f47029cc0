/*
 * Lets a test steer a TestService over HTTP by turning control requests into calls on the service
 * and its state into JSON. A posted message is checked and built first, gets its inbox id while
 * the service appends it, and is then announced to the inbox sockets. A hold plants a one-time
 * fault with a gate on a path; later requests find that gate by its number to count arrivals or
 * open it. The three hold routes share one `Holds` object, whose mutex guards the list of gates.
 */
#include "ControlRoutes.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "ReplyGate.h"
#include "TestService.h"
#include "domain/Codecs.h"
#include "domain/Payloads.h"
#include "json/Writer.h"
#include "uuid/TimeOrdered.h"

namespace storvane::test_support {

namespace {

// The pointer leads into `object`, so it is good only while that value lives. Callers check that
// the value is an object first; nullptr means the key is absent.
json::Value const* member(json::Value const& object, std::string_view key) {
    for (auto const& [name, value] : object.as_object())
        if (name == key) return &value;
    return nullptr;
}

// The message that a POST /control/messages body asks for, without its
// inbox id; or why the body asks for none.
std::expected<domain::VisibleMessage, std::string> requested_message(std::string const& body) {
    auto request = json::parse_value(body);
    if (!request || request->kind() != json::Value::Kind::object)
        return std::unexpected("the body is no JSON object");
    domain::VisibleMessage message;
    auto const* conversation = member(*request, "conversation_id");
    if (!conversation || conversation->kind() != json::Value::Kind::unsigned_integer)
        return std::unexpected("conversation_id must be a positive integer");
    message.conversation_id = static_cast<std::int64_t>(conversation->as_unsigned());
    // An absent author and an explicit null are treated alike: `author_user_id` keeps its default.
    // Any other value must be a string that parses as a UUID.
    if (auto const* author = member(*request, "author_user_id"); author && !author->is_null()) {
        auto id = author->kind() == json::Value::Kind::string ? uuid::Uuid::parse(author->as_string())
                                                              : std::unexpected(std::string("not a string"));
        if (!id) return std::unexpected("author_user_id: " + id.error());
        message.author_user_id = *id;
    }
    auto const* content = member(*request, "content");
    if (!content) return std::unexpected("content is missing");
    auto read = json::read_tree<domain::MessageContent>(*content);
    if (!read) return std::unexpected("content: " + read.error().to_string());
    message.content = std::move(*read);
    message.id = uuid::new_time_ordered();
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    // The cast drops the fraction of the second, so 12.9 s is stored as 12 with 0 beside it.
    message.created_at = {std::chrono::duration_cast<std::chrono::seconds>(now).count(), 0};
    return message;
}

ServiceReply list_commands(TestService const& service) {
    std::string body = "[";
    bool first = true;
    for (auto const& post : service.posts()) {
        body += first ? "{\"conversation_id\":" : ",{\"conversation_id\":";
        first = false;
        json::write_i64(body, post.conversation_id);
        body += ",\"body\":";
        // The body goes in as a JSON string, not as nested JSON, so a test can compare the text it
        // was posted with.
        json::write_string(body, post.body);
        body += '}';
    }
    body += ']';
    return ServiceReply::json(200, std::move(body));
}

ServiceReply append_requested_message(TestService& service, ServiceRequest const& request) {
    auto message = requested_message(request.body);
    if (!message) return ServiceReply::error(400, "bad_request", message.error());
    std::string stored;
    // The inbox id is known only inside the callback, so the message is completed and serialized
    // there. The callback returns a copy of `stored`, which leaves the same text for the reply
    // below.
    auto appended =
        service.append_message([&](std::int64_t inbox_id) -> std::expected<std::string, std::string> {
            message->inbox_id = inbox_id;
            domain::write_visible_message(stored, *message);
            return stored;
        });
    if (!appended) return ServiceReply::error(400, "bad_request", appended.error());
    // Signalled only after the append has succeeded, so a client that looks in the inbox on the
    // signal finds the message there.
    service.signal_inbox();
    return ServiceReply::json(200, std::move(stored));
}

// The gates of the holds a test has asked for, numbered from 1.
class Holds {
  public:
    ServiceReply hold(TestService& service, ServiceRequest const& request) {
        auto body = json::parse_value(request.body);
        auto const* path =
            body && body->kind() == json::Value::Kind::object ? member(*body, "path") : nullptr;
        if (!path || path->kind() != json::Value::Kind::string)
            return ServiceReply::error(400, "bad_request", "path must be a string");
        auto gate = std::make_shared<ReplyGate>();
        // The fault takes its share of the gate before the pointer is moved into the list. It is
        // in place before the reply goes out, so a test that has its hold number can send the
        // request to be held.
        service.set_fault(path->as_string(), Fault::held(gate).once());
        std::lock_guard lock(mutex_);
        gates_.push_back(std::move(gate));
        std::string reply = "{\"hold\":";
        // The size after the push is the new hold's number: the first gate gets 1. Gates are never
        // removed, so a number stays valid after its release.
        json::write_i64(reply, static_cast<std::int64_t>(gates_.size()));
        return ServiceReply::json(200, reply + "}");
    }

    ServiceReply arrivals(ServiceRequest const& request) {
        auto const gate = find(request.params.at(0));
        if (!gate) return ServiceReply::error(404, "not_found", "no such hold");
        std::string reply = "{\"arrivals\":";
        json::write_i64(reply, static_cast<std::int64_t>(gate->arrivals()));
        return ServiceReply::json(200, reply + "}");
    }

    ServiceReply release(ServiceRequest const& request) {
        auto const gate = find(request.params.at(0));
        if (!gate) return ServiceReply::error(404, "not_found", "no such hold");
        gate->open();
        return ServiceReply::empty(204);
    }

  private:
    std::shared_ptr<ReplyGate> find(std::string const& number) {
        std::size_t index = 0;
        auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
        std::lock_guard lock(mutex_);
        // The whole text must be a number from 1 to the count of gates: with two holds, "2" gives
        // `gates_[1]`, while "0", "3", "2x" and "-1" give nullptr and so a 404.
        if (error != std::errc{} || end != number.data() + number.size() || index == 0 ||
            index > gates_.size())
            return nullptr;
        // Hands out a shared pointer, so the caller can use the gate after the lock is gone, even
        // if a new hold makes the vector reallocate.
        return gates_[index - 1];
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<ReplyGate>> gates_;
};

} // namespace

void install_control_routes(TestService& service) {
    // The handlers keep this raw pointer, so the service must stay at its address for as long as
    // they can be called.
    TestService* const self = &service;
    service.add_route("GET", "/control/commands", Access::open,
                      [self](ServiceRequest const&) { return list_commands(*self); });
    service.add_route("POST", "/control/messages", Access::open, [self](ServiceRequest const& request) {
        return append_requested_message(*self, request);
    });
    // Owned by the handlers together, it outlives this function. Each call of
    // `install_control_routes` makes a fresh one, with numbers starting at 1 again.
    auto const holds = std::make_shared<Holds>();
    service.add_route("POST", "/control/holds", Access::open,
                      [self, holds](ServiceRequest const& request) { return holds->hold(*self, request); });
    service.add_route("GET", "/control/holds/{}", Access::open,
                      [holds](ServiceRequest const& request) { return holds->arrivals(request); });
    service.add_route("POST", "/control/holds/{}/release", Access::open,
                      [holds](ServiceRequest const& request) { return holds->release(request); });
}

} // namespace storvane::test_support
