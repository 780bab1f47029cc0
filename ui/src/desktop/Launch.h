#pragma once

#include <string_view>
#include <utility>

#include "desktop/DesktopWindow.h"
#include "ui/Node.h"

namespace storvane::desktop {

// Ends the process at once with `status` after flushing the standard
// streams. The asynchronous runtime's worker threads are not joined: one may
// be waiting out a long request, and the process ends when the window
// closes.
[[noreturn]] void end_process(int status);
[[noreturn]] void fail_launch(std::string_view error);

// The program's interface: opens the window on the calling thread (the main
// thread), registers the root contexts in the order given, renders `root`
// and runs the window's event loop until the window is closed, which ends
// the process. The asynchronous runtime that the caller built keeps serving
// the components' I/O and timers on its own threads meanwhile.
//
//   desktop::launch_desktop({}, ui::component<App>(), database, std::make_shared<ProjectionEvents>());
template <class... Contexts>
[[noreturn]] void launch_desktop(DesktopConfig config, ui::Node root, Contexts... contexts) {
    auto before_end = std::move(config.before_end);
    auto window = DesktopWindow::open(std::move(config));
    if (!window) fail_launch(window.error());
    ((*window)->provide_root(std::move(contexts)), ...);
    int status = (*window)->run(std::move(root));
    // The tree is unmounted here, on the main thread, before the end.
    window->reset();
    if (before_end) before_end();
    end_process(status);
}

} // namespace storvane::desktop
