// The loopback test service as a program of its own, for end-to-end runs
// and demonstrations: serves until SIGINT or SIGTERM.
//
//   storvane_test_service_main [--token TOKEN] [--tls] [--port PORT]
//                              [--world merchant|provider|supplier|admin]
//                              [--messages N] [--account EMAIL:PASSWORD:ROLE]...
//
// Standard output: the port on the first line; with --world, the world's
// summary (one JSON object, see World.h) on the second. The program under
// test takes the service's base URL, http://127.0.0.1:PORT/api/v3.
//
// --port listens on a fixed port of 127.0.0.1 instead of a free one; each
// --account can sign in; --world seeds the inbox and the lists of that
// role's world, whose account can sign in, and answers the workspace's
// commands; --messages N fills the merchant's world with a busy year of
// order and team traffic until its inbox holds about N messages. The
// control routes of ControlRoutes.h are always there.

#include <charconv>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ControlRoutes.h"
#include "TestService.h"
#include "World.h"

namespace {

// "email:password:role"; the e-mail and the role hold no colon.
bool parse_account(std::string_view text, std::tuple<std::string, std::string, std::string>& account) {
    auto const first = text.find(':');
    auto const last = text.rfind(':');
    if (first == std::string_view::npos || first == last) return false;
    account = {std::string(text.substr(0, first)), std::string(text.substr(first + 1, last - first - 1)),
               std::string(text.substr(last + 1))};
    return true;
}

bool parse_count(std::string_view text, std::size_t& count) {
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    return ec == std::errc{} && end == text.data() + text.size() && count != 0;
}

bool parse_port(std::string_view text, std::uint16_t& port) {
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc{} && end == text.data() + text.size() && port != 0;
}

} // namespace

int main(int argc, char** argv) {
    namespace support = storvane::test_support;
    support::TestService::Options options;
    std::vector<std::tuple<std::string, std::string, std::string>> accounts;
    std::optional<support::WorldRole> world_role;
    std::optional<std::size_t> world_messages;
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        std::tuple<std::string, std::string, std::string> account;
        if (argument == "--tls") {
            options.tls = true;
        } else if (argument == "--token" && i + 1 < argc) {
            options.token = argv[++i];
        } else if (argument == "--port" && i + 1 < argc && parse_port(argv[i + 1], options.port)) {
            ++i;
        } else if (argument == "--account" && i + 1 < argc && parse_account(argv[i + 1], account)) {
            accounts.push_back(std::move(account));
            ++i;
        } else if (argument == "--world" && i + 1 < argc &&
                   (world_role = support::parse_world_role(argv[i + 1]))) {
            ++i;
        } else if (std::size_t count = 0;
                   argument == "--messages" && i + 1 < argc && parse_count(argv[i + 1], count)) {
            world_messages = count;
            ++i;
        } else {
            std::cerr << "usage: storvane_test_service_main [--token TOKEN] [--tls] [--port PORT] "
                         "[--world merchant|provider|supplier|admin] [--messages N] "
                         "[--account EMAIL:PASSWORD:ROLE]...\n";
            return 2;
        }
    }

    // Blocked before the service's thread starts, so that only sigwait
    // below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    auto service = support::TestService::start(options);
    if (!service) {
        std::cerr << service.error() << '\n';
        return 1;
    }
    support::install_control_routes(**service);
    std::string summary;
    if (world_messages && !world_role) {
        std::cerr << "--messages takes a --world\n";
        return 2;
    }
    if (world_role) {
        auto built = world_messages
                         ? support::build_world(*world_role, support::start_of_today(), *world_messages)
                         : support::build_world(*world_role, support::start_of_today());
        if (!built) {
            std::cerr << built.error() << '\n';
            return 2;
        }
        auto world = std::move(*built);
        summary = world.summary;
        if (auto served = support::serve_world(**service, std::move(world)); !served) {
            std::cerr << "the world does not fit the service: " << served.error() << '\n';
            return 1;
        }
    }
    for (auto& [email, password, role] : accounts)
        (*service)->add_account(std::move(email), std::move(password), std::move(role));
    std::cout << (*service)->port() << '\n';
    if (world_role) std::cout << summary << '\n';
    std::cout.flush();

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
