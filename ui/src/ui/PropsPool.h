#pragma once

#include <cstddef>

namespace storvane::ui::detail {

// Memory for component props. Every render of a long list makes and drops
// one props object per row, on the UI thread: a free list per size class
// serves them without the general allocator. (Sanitizer builds go straight to
// the general allocator, which then still sees every use after free.)
void* allocate_props(std::size_t size);
void release_props(void* block, std::size_t size) noexcept;

} // namespace storvane::ui::detail
