/*
 * Checks that a downloaded program can run on this machine before it is installed. It looks only
 * at the ELF header, comparing it with constants fixed when this program was built, and returns
 * the reason for a refusal as text.
 */
#include "updater/NativeExecutable.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <elf.h>

namespace storvane::updater {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t native_machine = EM_X86_64;
constexpr char const* native_name = "x86-64";
#elif defined(__aarch64__)
constexpr std::uint16_t native_machine = EM_AARCH64;
constexpr char const* native_name = "AArch64";
#elif defined(__i386__)
constexpr std::uint16_t native_machine = EM_386;
constexpr char const* native_name = "x86";
#else
#error "the machine of this platform's executables is not known"
#endif

// The word size and byte order are those of this build, so a 32-bit build accepts only 32-bit
// programs, even on a 64-bit system.
constexpr unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char native_data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;

std::unexpected<std::string> refuse(std::string why) {
    return std::unexpected(std::move(why));
}

} // namespace

std::expected<void, std::string> check_native_executable(std::string_view bytes) {
    std::string const wanted = std::string("an ") + native_name + " Linux executable is needed";
    // The length is tested first, so memcmp never reads past a very short input.
    if (bytes.size() < SELFMAG || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        if (bytes.starts_with("MZ")) return refuse("it is a Windows program; " + wanted);
        return refuse("it is not an ELF file; " + wanted);
    }
    if (bytes.size() < sizeof(Header)) return refuse("its ELF header is cut short");
    Header header;
    // Copied out because the bytes need not be aligned for the header type.
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != native_class || header.e_ident[EI_DATA] != native_data ||
        header.e_machine != native_machine)
        return refuse("it is built for another machine; " + wanted);
    // ET_DYN is accepted because position-independent executables carry that type.
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN)
        return refuse("it is not an executable; " + wanted);
    return {};
}

} // namespace storvane::updater
