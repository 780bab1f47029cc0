#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "http/Proxy.h"

namespace storvane::messaging {

// What a message client needs to know of the service; the program's entry
// fills it from the compiled-in configuration, tests point it at a
// loopback service.
struct ServiceSettings {
    // The REST base URL, ending in "/api/v3" (no slash after it).
    std::string base_url;
    // The WebSocket URL of the inbox events (wss, or ws on loopback).
    std::string inbox_events_url;
    // The most inbox messages asked for per page.
    std::int64_t page_size = 0;
    // Bounds every request from its start until its reply body is read.
    std::chrono::steady_clock::duration request_timeout{};
    // The inbox loop's pause after a failed connection.
    std::chrono::steady_clock::duration reconnect_delay{};
    // How requests and the inbox WebSocket reach the service.
    http::ProxyConfiguration proxy;
};

} // namespace storvane::messaging
