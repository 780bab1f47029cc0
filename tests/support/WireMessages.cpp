/*
 * Translates between Beast's HTTP messages and the service's own request and reply types.
 * to_service_request splits the target into path and query and picks out the headers the service
 * needs; serialize turns a reply into the exact bytes to send, along with the length of their
 * header part.
 */
#include <sstream>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/write.hpp>

#include "ServeHttp.h"

namespace storvane::test_support {

ServiceRequest to_service_request(HttpRequest const& request) {
    ServiceRequest out;
    out.method = std::string(request.method_string());
    std::string_view const target = request.target();
    auto const question = target.find('?');
    out.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view rest = target.substr(question + 1);
        // The target "/p?a=1&b" gives ("a", "1") and ("b", ""). Order and duplicates are kept, and
        // nothing is percent-decoded.
        while (!rest.empty()) {
            auto const amp = rest.find('&');
            auto const pair = rest.substr(0, amp);
            auto const equals = pair.find('=');
            out.query.emplace_back(std::string(pair.substr(0, equals)),
                                   equals == std::string_view::npos ? std::string()
                                                                    : std::string(pair.substr(equals + 1)));
            rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        }
    }
    if (auto const it = request.find(bhttp::field::authorization); it != request.end())
        out.authorization = std::string(it->value());
    if (auto const it = request.find(bhttp::field::content_type); it != request.end())
        out.content_type = std::string(it->value());
    out.body = request.body();
    out.websocket_upgrade = beast::websocket::is_upgrade(request);
    return out;
}

WireReply serialize(ServiceReply const& reply, bool keep_alive) {
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
    response.set(bhttp::field::server, "storvane-test-service");
    if (!reply.content_type.empty()) response.set(bhttp::field::content_type, reply.content_type);
    response.keep_alive(keep_alive);
    response.body() = reply.body;
    // The two framings exclude each other: a chunked reply carries no Content-Length, which
    // prepare_payload would set.
    if (reply.chunked)
        response.chunked(true);
    else
        response.prepare_payload();
    std::ostringstream out;
    out << response;
    WireReply wire{out.str(), 0};
    // The header includes its closing blank line, hence the 4: if that sequence starts at byte
    // 120, the header is 124 bytes long.
    auto const end = wire.bytes.find("\r\n\r\n");
    wire.header_size = end == std::string::npos ? wire.bytes.size() : end + 4;
    return wire;
}

} // namespace storvane::test_support
