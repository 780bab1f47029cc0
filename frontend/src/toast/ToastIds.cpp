/*
 * Hands out toast ids with an atomic fetch_add, which returns the value before the increment.
 */
#include <atomic>

#include "toast/Toast.h"

namespace storvane::toast {

namespace {

std::atomic<std::uint64_t> toast_counter{1};

} // namespace

std::uint64_t next_toast_id() {
    return toast_counter.fetch_add(1, std::memory_order_seq_cst);
}

} // namespace storvane::toast
