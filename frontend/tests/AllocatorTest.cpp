#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <mimalloc.h>

// Every executable links mimalloc's shared library, which replaces malloc and
// operator new for the whole process.
TEST(Allocator, MallocAndNewComeFromMimalloc) {
    EXPECT_GE(mi_version(), 200);

    void* block = std::malloc(8);
    EXPECT_TRUE(mi_is_in_heap_region(block));
    std::free(block);

    auto object = std::make_unique<std::string>(std::string(100, 'x'));
    EXPECT_TRUE(mi_is_in_heap_region(object.get()));
    EXPECT_TRUE(mi_is_in_heap_region(object->data()));
}
