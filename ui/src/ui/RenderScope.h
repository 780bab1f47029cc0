#pragma once

#include <string_view>

namespace storvane::ui::detail {

struct Instance;

// The component whose render function is running on this thread, if any.
Instance* rendering_instance();
// The same, for hooks: stops the program when called outside a render.
Instance& current_instance(std::string_view what);

class RenderScope {
  public:
    explicit RenderScope(Instance& instance);
    ~RenderScope();
    RenderScope(RenderScope const&) = delete;
    RenderScope& operator=(RenderScope const&) = delete;

  private:
    Instance* previous_;
};

} // namespace storvane::ui::detail
