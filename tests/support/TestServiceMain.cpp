// The loopback test service as a program of its own, for end-to-end runs
// and demonstrations: prints its port on the first line of standard output
// and serves until SIGINT or SIGTERM.
//
//   storvane_test_service_main [--token TOKEN] [--tls]

#include "TestService.h"

#include <csignal>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    using storvane::test_support::TestService;
    TestService::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        if (argument == "--tls") {
            options.tls = true;
        } else if (argument == "--token" && i + 1 < argc) {
            options.token = argv[++i];
        } else {
            std::cerr << "usage: storvane_test_service_main [--token TOKEN] [--tls]\n";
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
    std::cout << (*service)->port() << std::endl;

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
