// The loopback test service as a program of its own, for end-to-end runs
// and demonstrations: prints its port on the first line of standard output
// and serves until SIGINT or SIGTERM.
//
//   storvane_test_service_main [--token TOKEN] [--tls] [--port PORT]
//                              [--account EMAIL:PASSWORD:ROLE]...
//
// --port listens on a fixed port of 127.0.0.1 (a program built to speak to
// the test service knows it in advance); each --account can sign in.

#include "TestService.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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

bool parse_port(std::string_view text, std::uint16_t& port) {
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc{} && end == text.data() + text.size() && port != 0;
}

} // namespace

int main(int argc, char** argv) {
    using storvane::test_support::TestService;
    TestService::Options options;
    std::vector<std::tuple<std::string, std::string, std::string>> accounts;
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
        } else {
            std::cerr << "usage: storvane_test_service_main [--token TOKEN] [--tls] [--port PORT] "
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

    auto service = TestService::start(options);
    if (!service) {
        std::cerr << service.error() << '\n';
        return 1;
    }
    for (auto& [email, password, role] : accounts)
        (*service)->add_account(std::move(email), std::move(password), std::move(role));
    std::cout << (*service)->port() << std::endl;

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
