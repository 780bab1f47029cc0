#pragma once

#include <filesystem>
#include <functional>

#include "ui/Node.h"
#include "ui/Runtime.h"

namespace storvane::browser_host {

// The host of the browser tests: the page, its script and the stylesheet
// served over HTTP on 127.0.0.1 at a free port, under a random path that
// only the printed address knows, and the component tree driven over a
// WebSocket of that page. Each connection of the page gets a fresh tree
// from `make_root`, with the root contexts that `provide_contexts` gives
// it. Prints the page's address on standard output, then
// serves until SIGINT or SIGTERM; returns the exit status.
struct BrowserHostOptions {
    std::filesystem::path asset_directory; // where the stylesheet lies
    std::function<ui::Node()> make_root;
    std::function<void(ui::Runtime&)> provide_contexts; // none when empty
};

int run_browser_host(BrowserHostOptions options);

} // namespace storvane::browser_host
