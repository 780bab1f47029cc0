#pragma once

#include <expected>
#include <utility>

// Error propagation in one line for functions that return std::expected.
//
// SV_TRY(expr) is a statement expression (a GNU extension, which g++ and
// clang both accept): when expr, a std::expected, holds an error, it returns
// that error from the enclosing function as a std::unexpected; otherwise the
// whole expression evaluates to expr's value, moved out. The enclosing
// function's error type must be constructible from expr's.
#define SV_TRY(expr)                                                                                         \
    ({                                                                                                       \
        auto&& sv_try_result_ = (expr);                                                                      \
        if (!sv_try_result_) [[unlikely]]                                                                    \
            return std::unexpected(std::move(sv_try_result_).error());                                       \
        std::move(sv_try_result_).value();                                                                   \
    })

// The statement form of SV_TRY, for a std::expected whose value is not
// needed (or is void): returns its error from the enclosing function.
#define SV_CHECK(expr)                                                                                       \
    do {                                                                                                     \
        auto&& sv_check_result_ = (expr);                                                                    \
        if (!sv_check_result_) [[unlikely]]                                                                  \
            return std::unexpected(std::move(sv_check_result_).error());                                     \
    } while (false)
