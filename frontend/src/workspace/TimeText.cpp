#include "workspace/TimeText.h"

#include <array>
#include <chrono>

namespace storvane::workspace {

namespace {

constexpr std::array<std::string_view, 12> month_names = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

void append_two_digits(std::string& out, std::int64_t value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Floor division: an instant before 1970 still falls on the right day.
std::int64_t floor_div(std::int64_t value, std::int64_t by) {
    auto quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

} // namespace

std::string format_utc(time::Timestamp instant, std::string_view pattern) {
    auto const days = floor_div(instant.seconds, 86'400);
    auto const second_of_day = instant.seconds - days * 86'400;
    // A leap second is kept as second 59 with a second's worth of nanos.
    auto const second = second_of_day % 60 + (instant.nanos >= 1'000'000'000u ? 1 : 0);
    auto const date = time::civil_from_days(days);
    std::string out;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%' || k + 1 == pattern.size()) {
            out += pattern[k];
            continue;
        }
        char directive = pattern[++k];
        if (directive == '-' && k + 1 < pattern.size() && pattern[k + 1] == 'd') {
            ++k;
            out += std::to_string(date.day);
            continue;
        }
        switch (directive) {
        case 'Y': {
            auto year = std::to_string(date.year < 0 ? -date.year : date.year);
            if (date.year < 0) out += '-';
            out.append(year.size() < 4 ? 4 - year.size() : 0, '0');
            out += year;
            break;
        }
        case 'm':
            append_two_digits(out, date.month);
            break;
        case 'd':
            append_two_digits(out, date.day);
            break;
        case 'b':
            out += month_names[date.month - 1].substr(0, 3);
            break;
        case 'B':
            out += month_names[date.month - 1];
            break;
        case 'H':
            append_two_digits(out, second_of_day / 3600);
            break;
        case 'M':
            append_two_digits(out, second_of_day / 60 % 60);
            break;
        case 'S':
            append_two_digits(out, second);
            break;
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += directive;
        }
    }
    return out;
}

time::Timestamp utc_now() {
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    auto const nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    time::Timestamp now;
    now.seconds = floor_div(nanos, 1'000'000'000);
    now.nanos = static_cast<std::uint32_t>(nanos - now.seconds * 1'000'000'000);
    return now;
}

} // namespace storvane::workspace
