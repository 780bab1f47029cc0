/*
 * Answers the service's HTTP endpoints from the data held in ServiceCore. install_routes()
 * registers each handler with its method, path pattern and access level. A handler that takes
 * input checks it first, then reads or changes the data inside with_data(). The JSON bodies are
 * put together as text, often around fragments that are stored already serialized. A posted
 * message is the one request that can also signal the inbox sockets, once the answers to it are
 * stored.
 */
#include "Routes.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "Inbox.h"
#include "json/Value.h"
#include "json/Writer.h"
#include "time/Timestamp.h"

namespace storvane::test_support {

namespace {

constexpr std::int64_t default_page_size = 500;

// The whole text must be a decimal integer: "12" gives 12, while "12x", "+5", an empty text and a
// number beyond 64 bits give nullopt.
std::optional<std::int64_t> to_i64(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    auto const [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::string now_plus(std::chrono::seconds offset) {
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(
        (std::chrono::system_clock::now() + offset).time_since_epoch());
    return time::format_rfc3339(time::Timestamp{seconds.count(), 0});
}

// The string members of a JSON object body; nullopt when it is no object.
std::optional<std::map<std::string, std::string>> string_members(std::string const& body) {
    auto value = json::parse_value(body);
    if (!value || value->kind() != json::Value::Kind::object) return std::nullopt;
    std::map<std::string, std::string> members;
    for (auto const& [key, member] : value->as_object()) {
        // Members of another type are left out, so for the callers a body of {"email":1} has no
        // email at all.
        if (member.kind() == json::Value::Kind::string) members.emplace(key, member.as_string());
    }
    return members;
}

ServiceReply bad_request(std::string_view why) {
    return ServiceReply::error(400, "bad_request", why);
}

ServiceReply message_sync(ServiceCore& core, ServiceRequest const& request) {
    auto const after = to_i64(request.query_value("after_inbox_id"));
    // A missing limit falls back to the default page size, but a malformed one stays nullopt and
    // is refused below. after_inbox_id has no default, so leaving it out is an error.
    auto const limit =
        request.query_value("limit") ? to_i64(request.query_value("limit")) : default_page_size;
    if (!after || !limit || *limit < 1)
        return bad_request("after_inbox_id and limit must be integers, limit at least 1");
    return core.with_data([&](ServiceData& data) {
        std::string body = "{\"items\":[";
        // With nothing new to send, the caller gets its own position back and can ask again from
        // there.
        std::int64_t next = *after;
        std::int64_t taken = 0;
        // upper_bound makes the position exclusive. With messages 3, 5 and 9, a request after 3
        // with limit 1 returns message 5 and next_inbox_id 5; the iterator then stands at 9, so
        // has_more is true.
        auto it = data.messages.upper_bound(*after);
        for (; it != data.messages.end() && taken < *limit; ++it, ++taken) {
            if (taken > 0) body += ',';
            // Goes into the array unchanged, so the stored text must be a complete JSON value.
            body += it->second;
            next = it->first;
        }
        body += "],\"next_inbox_id\":";
        json::write_i64(body, next);
        body += ",\"has_more\":";
        json::write_bool(body, it != data.messages.end());
        body += ",\"server_time\":";
        json::write_string(body, now_plus(std::chrono::seconds(0)));
        body += '}';
        return ServiceReply::json(200, std::move(body));
    });
}

ServiceReply product_categories(ServiceCore& core, ServiceRequest const& request) {
    auto const after = to_i64(request.query_value("after_revision"));
    if (!after) return bad_request("after_revision must be an integer");
    return core.with_data([&](ServiceData& data) {
        // Pointers to the stored texts are enough, because the body is built within the same
        // with_data() call and the categories do not change in between.
        std::vector<std::pair<std::int64_t, std::string const*>> changed;
        std::int64_t next = *after;
        for (auto const& [id, entry] : data.categories) {
            // Covers unchanged categories too and never falls below the caller's number: after 7
            // with a highest revision of 5 still returns 7.
            next = std::max(next, entry.first);
            if (entry.first > *after) changed.emplace_back(entry.first, &entry.second);
        }
        // Puts the changes in order of revision. The projection compares the revision alone, so
        // the pointers play no part and equal revisions have no fixed order.
        std::ranges::sort(changed, {}, &std::pair<std::int64_t, std::string const*>::first);
        std::string body = "{\"items\":[";
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (i > 0) body += ',';
            body += *changed[i].second;
        }
        body += "],\"next_revision\":";
        json::write_i64(body, next);
        body += '}';
        return ServiceReply::json(200, std::move(body));
    });
}

ServiceReply user_profile(ServiceCore& core, ServiceRequest const& request) {
    return core.with_data([&](ServiceData& data) {
        // The single "{}" in the route's pattern guarantees that params has an element 0.
        auto const it = data.profiles.find(request.params.at(0));
        if (it == data.profiles.end()) return ServiceReply::error(404, "not_found", "user not found");
        return ServiceReply::json(200, it->second);
    });
}

// Records the command; the test's responder may answer it with messages,
// which join the inbox and are announced on every inbox socket.
ServiceReply conversation_message(ServiceCore& core, ServiceRequest const& request) {
    auto const conversation = to_i64(request.params.at(0));
    if (!conversation) return ServiceReply::error(404, "not_found", "conversation not found");
    // The lambda returns the responder by value, so it can run outside with_data(). The post is
    // recorded before that and stays recorded whatever the responder yields.
    auto const responder = core.with_data([&](ServiceData& data) {
        data.posts.push_back(RecordedPost{*conversation, request.body});
        return data.post_responder;
    });
    if (!responder) return ServiceReply::empty(204);
    auto produced = responder(*conversation, request.body);
    if (produced.empty()) return ServiceReply::empty(204);
    auto const stored = core.with_data([&](ServiceData& data) -> std::expected<void, std::string> {
        for (auto& message : produced) {
            // The first message that cannot be stored ends the loop; those before it are not taken
            // back, and the request fails without a signal.
            if (auto ok = store_message(data, std::move(message)); !ok) return ok;
        }
        return {};
    });
    if (!stored) return ServiceReply::error(500, "bad_test_message", stored.error());
    // One signal covers the whole batch. It comes after storing, so a client that syncs on it
    // finds the messages.
    core.signal_inbox(InboxFrame::text);
    return ServiceReply::empty(204);
}

// Needs an existing account, since at() throws for an unknown address: login() passes the key it
// has found, registration() the one it has just added. The token is the same for every account,
// and only the role depends on the address.
ServiceReply session_reply(ServiceData const& data, std::string const& email) {
    std::string body = "{\"token\":";
    json::write_string(body, data.token);
    body += ",\"expires_at\":";
    json::write_string(body, now_plus(std::chrono::hours(24 * 30)));
    body += ",\"role\":";
    json::write_string(body, data.accounts.at(email).role);
    body += '}';
    return ServiceReply::json(200, std::move(body));
}

ServiceReply login(ServiceCore& core, ServiceRequest const& request) {
    auto const members = string_members(request.body);
    if (!members || !members->contains("email") || !members->contains("password"))
        return bad_request("email and password are required");
    return core.with_data([&](ServiceData& data) {
        auto const it = data.accounts.find(members->at("email"));
        // An unknown address and a wrong password get the same reply, so the client cannot tell
        // which of the two was wrong.
        if (it == data.accounts.end() || it->second.password != members->at("password"))
            return ServiceReply::error(401, "invalid_credentials", "Invalid e-mail address or password.");
        return session_reply(data, it->first);
    });
}

ServiceReply registration(ServiceCore& core, ServiceRequest const& request) {
    auto const members = string_members(request.body);
    for (auto const* key : {"email", "password", "role", "name"}) {
        // A body that is not a JSON object fails here on the first key, which makes it valid to
        // dereference members below.
        if (!members || !members->contains(key))
            return bad_request("email, password, role and name are required");
    }
    return core.with_data([&](ServiceData& data) {
        auto const& email = members->at("email");
        if (data.accounts.contains(email))
            return ServiceReply::error(409, "email_taken", "This e-mail address is already registered.");
        // The name is only required to be present; the account keeps the password and the role.
        data.accounts.emplace(email, Account{members->at("password"), members->at("role")});
        return session_reply(data, email);
    });
}

// The member pointer selects which text of ServiceData is sent, so the two admin endpoints can
// share this. The text must be JSON already.
ServiceReply stored_text(ServiceCore& core, std::string ServiceData::*member) {
    return core.with_data([&](ServiceData& data) { return ServiceReply::json(200, data.*member); });
}

} // namespace

void install_routes(std::shared_ptr<ServiceCore> const& core) {
    // The handlers live inside the core: a plain pointer avoids a cycle.
    ServiceCore* const self = core.get();
    // Adapts a free function to a route handler. The returned lambda copies both pointers, because
    // it outlives this call.
    auto const bind = [self](ServiceReply (*handler)(ServiceCore&, ServiceRequest const&)) {
        return [self, handler](ServiceRequest const& request) { return handler(*self, request); };
    };

    core->add_route("GET", "/api/v3/message-sync", Access::bearer, bind(message_sync));
    core->add_route("GET", "/api/v3/product-categories", Access::bearer, bind(product_categories));
    core->add_route("GET", "/api/v3/users/{}", Access::open, bind(user_profile));
    core->add_route("POST", "/api/v3/conversations/{}/messages", Access::bearer, bind(conversation_message));
    core->add_route("GET", "/api/v3/inbox-events", Access::bearer, [](ServiceRequest const& request) {
        // No handshake happens here: the reply only carries the upgrade flag, and a plain GET is
        // turned away with 426.
        if (!request.websocket_upgrade)
            return ServiceReply::error(426, "upgrade_required", "this endpoint speaks WebSocket");
        ServiceReply reply;
        reply.upgrade = true;
        return reply;
    });

    core->add_route("POST", "/api/v3/auth/login", Access::open, bind(login));
    core->add_route("POST", "/api/v3/auth/register", Access::open, bind(registration));
    // The handler looks at nothing and always answers 204, so a refusal can only come from the
    // route's access level.
    core->add_route("GET", "/api/v3/auth/session", Access::bearer,
                    [](ServiceRequest const&) { return ServiceReply::empty(204); });
    core->add_route("POST", "/api/v3/auth/logout", Access::bearer,
                    [](ServiceRequest const&) { return ServiceReply::empty(204); });

    core->add_route("GET", "/api/v3/app/releases/windows/latest", Access::open,
                    [self](ServiceRequest const&) {
                        return self->with_data([](ServiceData& data) {
                            if (!data.release) return ServiceReply::error(404, "not_found", "no release");
                            return ServiceReply::json(200, *data.release);
                        });
                    });
    core->add_route("GET", "/downloads/{}", Access::open, [self](ServiceRequest const& request) {
        return self->with_data([&](ServiceData& data) {
            auto const it = data.downloads.find(request.params.at(0));
            if (it == data.downloads.end()) return ServiceReply::error(404, "not_found", "no such download");
            ServiceReply reply{200, "application/octet-stream", it->second.content, it->second.chunked};
            return reply;
        });
    });

    core->add_route("GET", "/api/v3/admin/contact-inquiries", Access::bearer, [self](ServiceRequest const&) {
        return stored_text(*self, &ServiceData::contact_inquiries);
    });
    core->add_route(
        "GET", "/api/v3/admin/provider-certifications", Access::bearer,
        [self](ServiceRequest const&) { return stored_text(*self, &ServiceData::provider_certifications); });
}

} // namespace storvane::test_support
