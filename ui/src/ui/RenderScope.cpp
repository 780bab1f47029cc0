#include "ui/RenderScope.h"

#include <string>

#include "ui/Fatal.h"

namespace storvane::ui::detail {

namespace {
thread_local Instance* rendering = nullptr;
}

Instance* rendering_instance() {
    return rendering;
}

Instance& current_instance(std::string_view what) {
    if (!rendering) fatal(std::string(what) + " is called only while a component renders");
    return *rendering;
}

RenderScope::RenderScope(Instance& instance) : previous_(rendering) {
    rendering = &instance;
}

RenderScope::~RenderScope() {
    rendering = previous_;
}

} // namespace storvane::ui::detail
