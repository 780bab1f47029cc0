/*
 * Builds the messages that stop the program when a hook is misused, naming the component and, for
 * contexts, the readable type.
 */
#include "ui/Hooks.h"

#include <cstdlib>

#include <cxxabi.h>

namespace storvane::ui::detail {

std::string type_name(std::type_info const& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    // The demangler allocates its result with malloc, so free releases it; after a failure the
    // pointer is null, which free accepts.
    std::free(readable);
    return name;
}

void hook_order_broken(Instance const& instance) {
    fatal("component " + std::string(instance.props->name()) +
          " called its hooks in another order than in its first render: hooks must not depend on conditions");
}

void missing_context(Instance const& instance, std::type_info const& type) {
    fatal("component " + std::string(instance.props->name()) + " needs the context " + type_name(type) +
          ", which no component above it provides");
}

} // namespace storvane::ui::detail
