// Which downloads may replace the program on this platform.

#include "updater/NativeExecutable.h"

#include <cstring>
#include <fstream>

#include <elf.h>
#include <gtest/gtest.h>

using namespace storvane::updater;

namespace {

// The start of this test program, which holds its ELF header.
std::string own_executable() {
    std::ifstream file("/proc/self/exe", std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer would otherwise leave zero bytes at the end that are not part
    // of it.
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

TEST(NativeExecutable, TakesAnExecutableOfThisPlatform) {
    auto const program = own_executable();
    // 64 bytes is the size of a 64-bit ELF header, so the sample is known to contain all of it.
    ASSERT_GT(program.size(), 64u);
    EXPECT_TRUE(check_native_executable(program));
}

TEST(NativeExecutable, RefusesEverythingElseAndSaysWhy) {
    auto const program = own_executable();
    // Patches a copy, so each case differs from a valid program in one field only. The offset plus
    // the size must stay within the program, as memcpy does not check it.
    auto with = [&](std::size_t offset, void const* bytes, std::size_t size) {
        std::string changed = program;
        std::memcpy(changed.data() + offset, bytes, size);
        return changed;
    };
    std::uint16_t const arm = EM_ARM;
    std::uint16_t const relocatable = ET_REL;
    unsigned char const other_class = ELFCLASS32;
    struct Case {
        char const* name;
        std::string bytes;
        char const* reason;
    };
    // The 20 bytes of the cut header end right after the machine field (16 + 2 + 2), so the magic
    // and the machine are still right and only the length is wrong.
    Case const cases[] = {
        {"a Windows program", "MZ\x90\x00" + std::string(200, '\0'), "it is a Windows program"},
        {"text", "#!/bin/sh\nexit 0\n", "it is not an ELF file"},
        {"nothing", "", "it is not an ELF file"},
        {"a header cut short", program.substr(0, 20), "its ELF header is cut short"},
        {"another machine", with(offsetof(Elf64_Ehdr, e_machine), &arm, sizeof arm),
         "it is built for another machine"},
        {"another word size", with(EI_CLASS, &other_class, 1), "it is built for another machine"},
        {"an object file", with(offsetof(Elf64_Ehdr, e_type), &relocatable, sizeof relocatable),
         "it is not an executable"},
    };
    for (auto const& c : cases) {
        auto checked = check_native_executable(c.bytes);
        ASSERT_FALSE(checked) << c.name;
        // Only the beginning is compared, which lets a message add details after the reason.
        EXPECT_TRUE(checked.error().starts_with(c.reason)) << c.name << ": " << checked.error();
    }
}

} // namespace
