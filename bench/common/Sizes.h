#pragma once

// The sizes a benchmark runs at, from its command line, beside Google
// Benchmark's own flags:
//   --messages=N       messages in the inbox or the file
//   --conversations=N  conversations beside them, where the benchmark has any

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include <benchmark/benchmark.h>

namespace storvane::bench {

struct Sizes {
    std::size_t messages = 20'000;
    std::size_t conversations = 1'000;
};

inline Sizes& sizes() {
    static Sizes taken;
    return taken;
}

namespace detail {

inline bool take_size(std::string_view argument, std::string_view flag, std::size_t& size) {
    if (!argument.starts_with(flag)) return false;
    auto const text = argument.substr(flag.size());
    auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc{} || end != text.data() + text.size() || size == 0) {
        std::fprintf(stderr, "%.*s takes a positive count\n", static_cast<int>(flag.size() - 1), flag.data());
        return false;
    }
    return true;
}

} // namespace detail

// Takes the sizes out of the command line, runs the benchmarks with the
// rest, and gives main's exit status.
inline int run_benchmarks(int argc, char** argv, Sizes defaults) {
    sizes() = defaults;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        if (argument.starts_with("--messages=")) {
            if (!detail::take_size(argument, "--messages=", sizes().messages)) return 2;
        } else if (argument.starts_with("--conversations=")) {
            if (!detail::take_size(argument, "--conversations=", sizes().conversations)) return 2;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::AddCustomContext("messages", std::to_string(sizes().messages));
    benchmark::AddCustomContext("conversations", std::to_string(sizes().conversations));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace storvane::bench
