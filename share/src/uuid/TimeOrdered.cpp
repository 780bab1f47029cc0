/*
 * Builds version 7 UUIDs from the system clock, a 12-bit counter and random bits. Callers share
 * one clock state, made on first use; under its mutex each call settles a millisecond and counter
 * pair above the last one, and the bytes are then laid out from local copies after the lock is
 * released.
 */
#include "uuid/TimeOrdered.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

namespace storvane::uuid {

namespace {

struct Clock {
    std::mutex mutex;
    std::uint64_t last_millis = 0;
    std::uint16_t counter = 0; // 12 bits
    std::mt19937_64 random{std::random_device{}()};
};

Clock& process_clock() {
    static Clock clock;
    return clock;
}

} // namespace

Uuid new_time_ordered() {
    auto const now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::uint64_t millis = now > 0 ? static_cast<std::uint64_t>(now) : 0;
    std::uint16_t counter = 0;
    std::uint64_t random_bits = 0;
    {
        auto& clock = process_clock();
        std::lock_guard lock(clock.mutex);
        // A clock that steps back, or a full counter, keeps to the last
        // millisecond used so that the order still holds.
        if (millis <= clock.last_millis) {
            millis = clock.last_millis;
            if (++clock.counter > 0x0fff) {
                ++millis;
                clock.counter = 0;
            }
        } else {
            // The start lies in 0 to 511, so at least 3584 more ids fit before the counter passes
            // 4095 and borrows the next millisecond.
            clock.counter = static_cast<std::uint16_t>(clock.random() & 0x01ff); // leave room to count up
        }
        clock.last_millis = millis;
        counter = clock.counter;
        random_bits = clock.random();
    }
    Uuid id;
    for (int k = 0; k < 6; ++k)
        id.bytes[k] = static_cast<std::uint8_t>(millis >> (40 - 8 * k));
    // Version and counter share this byte: counter 0x1ab gives 0x71 here and 0xab in the next.
    id.bytes[6] = static_cast<std::uint8_t>(0x70 | (counter >> 8));
    id.bytes[7] = static_cast<std::uint8_t>(counter);
    id.bytes[8] = static_cast<std::uint8_t>(0x80 | ((random_bits >> 56) & 0x3f));
    for (int k = 9; k < 16; ++k)
        id.bytes[k] = static_cast<std::uint8_t>(random_bits >> (8 * (15 - k)));
    return id;
}

} // namespace storvane::uuid
