#include "ui/PropsPool.h"

#include <array>
#include <new>

namespace storvane::ui::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif

constexpr std::size_t granule = 16;
constexpr std::size_t classes = 16; // sizes up to 256 bytes
// Enough for every row of a list of 100,000 rows to be served again on its
// next render, and no more: 8 MiB per size class at most.
constexpr std::size_t kept_bytes_per_class = std::size_t{8} << 20;

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    std::array<FreeBlock*, classes> heads{};
    std::array<std::size_t, classes> counts{};
    ~Pools();
};

// Set once this thread's pools are gone (at thread exit): later releases go
// to the general allocator. A plain flag, so it outlives the pools.
thread_local bool pools_gone = false;
thread_local Pools pools;

Pools::~Pools() {
    for (auto* head : heads)
        while (head) {
            auto* next = head->next;
            ::operator delete(head);
            head = next;
        }
    pools_gone = true;
}

std::size_t class_of(std::size_t size) {
    return (size + granule - 1) / granule - 1;
}

} // namespace

void* allocate_props(std::size_t size) {
    std::size_t c = class_of(size);
    if (!pooled || c >= classes || pools_gone) return ::operator new(size);
    if (FreeBlock* block = pools.heads[c]) {
        pools.heads[c] = block->next;
        --pools.counts[c];
        return block;
    }
    return ::operator new((c + 1) * granule);
}

void release_props(void* block, std::size_t size) noexcept {
    std::size_t c = class_of(size);
    if (!pooled || c >= classes || pools_gone ||
        pools.counts[c] >= kept_bytes_per_class / ((c + 1) * granule)) {
        ::operator delete(block);
        return;
    }
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = pools.heads[c];
    pools.heads[c] = free_block;
    ++pools.counts[c];
}

} // namespace storvane::ui::detail
