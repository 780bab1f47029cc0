/*
 * Builds the replies and faults that tests and routes ask for by name. The faults are filled in by
 * position, so their values must follow the field order of the struct: status, body, delay, drop,
 * mid_body. Those that set neither status nor body leave the route's own reply in place and change
 * only its delivery.
 */
#include "ServiceTypes.h"

#include "json/Writer.h"

namespace storvane::test_support {

// The first pair wins when a name is repeated. The view points into this request and must not
// outlive it.
std::optional<std::string_view> ServiceRequest::query_value(std::string_view name) const {
    for (auto const& [key, value] : query) {
        if (key == name) return std::string_view(value);
    }
    return std::nullopt;
}

ServiceReply ServiceReply::json(unsigned status, std::string body) {
    return ServiceReply{status, "application/json", std::move(body)};
}

ServiceReply ServiceReply::empty(unsigned status) {
    return ServiceReply{status, "", ""};
}

// Code and message go through the JSON writer, so quotes in them can't break the body.
ServiceReply ServiceReply::error(unsigned status, std::string_view code, std::string_view message) {
    std::string body = "{\"code\":";
    json::write_string(body, code);
    body += ",\"message\":";
    json::write_string(body, message);
    body += '}';
    return json(status, std::move(body));
}

Fault Fault::error_status(unsigned status) {
    return Fault{status, std::string()};
}

Fault Fault::error_response(unsigned status, std::string_view code, std::string_view message) {
    return Fault{status, ServiceReply::error(status, code, message).body};
}

Fault Fault::malformed_body(unsigned status) {
    return Fault{status, std::string("{\"items\": [ this is not JSON")};
}

Fault Fault::slow(std::chrono::milliseconds delay) {
    return Fault{std::nullopt, std::nullopt, delay};
}

Fault Fault::dropped() {
    return Fault{std::nullopt, std::nullopt, {}, true};
}

Fault Fault::dropped_mid_body() {
    return Fault{std::nullopt, std::nullopt, {}, true, true};
}

// No drop here: the second half of the body still follows once the delay is over.
Fault Fault::stalled_mid_body(std::chrono::milliseconds delay) {
    return Fault{std::nullopt, std::nullopt, delay, false, true};
}

Fault Fault::held(std::shared_ptr<ReplyGate> gate) {
    Fault fault;
    fault.gate = std::move(gate);
    return fault;
}

} // namespace storvane::test_support
