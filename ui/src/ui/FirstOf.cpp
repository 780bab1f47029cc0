/*
 * Supplies random bits from a generator that each thread seeds once.
 */
#include "ui/FirstOf.h"

#include <random>

namespace storvane::ui::detail {

bool coin() {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return (engine() & 1u) != 0;
}

} // namespace storvane::ui::detail
