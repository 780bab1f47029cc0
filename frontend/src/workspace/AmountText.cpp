#include "workspace/AmountText.h"

namespace storvane::workspace {

std::string hundredths_text(std::int64_t hundredths) {
    // The magnitude in unsigned arithmetic: the smallest 64-bit value has no
    // positive counterpart.
    bool const negative = hundredths < 0;
    std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(hundredths)
                                       : static_cast<std::uint64_t>(hundredths);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    auto const cents = magnitude % 100;
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

std::string dollar_text(std::int64_t cents) {
    return "$" + hundredths_text(cents);
}

std::string currency_text(std::string_view currency, std::int64_t minor) {
    std::string text(currency);
    text += ' ';
    text += hundredths_text(minor);
    return text;
}

} // namespace storvane::workspace
