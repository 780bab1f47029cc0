#include "ui/PropsPool.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
constexpr std::size_t fetch_distance = 16;

// The free blocks of one class, listed side by side rather than linked
// through the blocks: taking one reads the next entry of an array, where a
// link would first fetch the block itself from memory, one row after the
// other. Plain data, so that the hot path reaches it without a thread-local
// guard.
struct FreeList {
    void** blocks = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

constinit thread_local std::array<FreeList, classes> free_lists{};
// Set once this thread's lists are gone (at thread exit): later releases go
// to the general allocator.
constinit thread_local bool pools_gone = false;

// Gives the kept blocks back when the thread ends; made by the first list
// that grows.
struct Keeper {
    Keeper() = default;
    Keeper(Keeper const&) = delete;
    Keeper& operator=(Keeper const&) = delete;
    ~Keeper() {
        for (auto& list : free_lists) {
            for (std::size_t k = 0; k < list.size; ++k)
                ::operator delete(list.blocks[k]);
            ::operator delete[](list.blocks);
            list = {};
        }
        pools_gone = true;
    }
};

std::size_t class_of(std::size_t size) {
    return (size + granule - 1) / granule - 1;
}

std::size_t block_size(std::size_t c) {
    return (c + 1) * granule;
}

// Room for one more entry; false when memory for it is short (the block
// then goes to the general allocator).
bool grow(FreeList& list, std::size_t c) {
    thread_local Keeper keeper;
    (void)keeper;
    std::size_t const limit = kept_bytes_per_class / block_size(c);
    std::size_t const capacity = std::min(limit, std::max<std::size_t>(64, list.capacity * 2));
    auto** blocks = new (std::nothrow) void*[capacity];
    if (!blocks) return false;
    std::copy_n(list.blocks, list.size, blocks);
    ::operator delete[](list.blocks);
    list.blocks = blocks;
    list.capacity = capacity;
    return true;
}

} // namespace

void* allocate_props(std::size_t size) {
    std::size_t c = class_of(size);
    if (!pooled || c >= classes) return ::operator new(size);
    FreeList& list = free_lists[c];
    if (list.size != 0) {
        // The block taken some rows later: a long list's render then does not
        // wait for each new row's memory in turn.
        if (list.size > fetch_distance) __builtin_prefetch(list.blocks[list.size - fetch_distance], 1);
        return list.blocks[--list.size];
    }
    return ::operator new(block_size(c));
}

void release_props(void* block, std::size_t size) noexcept {
    std::size_t c = class_of(size);
    if (!pooled || c >= classes || pools_gone) {
        ::operator delete(block);
        return;
    }
    FreeList& list = free_lists[c];
    if (list.size == list.capacity &&
        (list.capacity == kept_bytes_per_class / block_size(c) || !grow(list, c))) {
        ::operator delete(block);
        return;
    }
    list.blocks[list.size++] = block;
}

} // namespace storvane::ui::detail
