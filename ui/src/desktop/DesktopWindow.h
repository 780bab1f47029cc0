#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/Node.h"
#include "ui/Runtime.h"
#include "ui/Scheduler.h"

namespace storvane::desktop {

// The window's settings. It never has a menu bar.
struct DesktopConfig {
    std::string title = "Storvane";
    int width = 1200;
    int height = 800;
    // Where the stylesheet lies; empty: the program's own directory.
    std::filesystem::path asset_directory;
    // Run by launch_desktop on the main thread once the tree is unmounted,
    // just before the process ends: what that end would otherwise cut off.
    std::function<void()> before_end;
};

// The program's window on the GTK main thread: a web view showing the app's
// page (served by the window itself under storvane://app/), the component
// tree rendered into its element "main", the UI scheduler run by the GLib
// main loop. Links the user follows out of the page go to the system's
// handler; nothing else is ever loaded into the view.
class DesktopWindow {
  public:
    // Fails without a display, or off the main thread.
    static std::expected<std::unique_ptr<DesktopWindow>, std::string> open(DesktopConfig config);
    ~DesktopWindow();
    DesktopWindow(DesktopWindow const&) = delete;
    DesktopWindow& operator=(DesktopWindow const&) = delete;

    // A context every component can look up by its type; given before run.
    template <class T> void provide_root(T value) { runtime().provide_root(std::move(value)); }

    // Called once, when the page shows the first render.
    void on_first_render(std::function<void()> callback);

    // Called each time the view refuses to load an address (one it neither
    // shows nor hands to the system), after the refusal.
    void on_refused_navigation(std::function<void()> callback);

    // Shows the window with `root` rendered into it and runs the main loop
    // until the window is closed. When the web view's process ends, the
    // page starts again and gets the tree as it stands; when it ends three
    // times within a minute, the window says so in words instead, and the
    // tree is unmounted then as at a close. The exit status: 0, or 1 when
    // the window gave up its page. SIGTERM, SIGINT and SIGHUP close the
    // window meanwhile, as close() does.
    int run(ui::Node root);

    // Closes the window as its close button does; run then returns.
    void close();

    ui::Scheduler& scheduler();

    struct State;

  private:
    explicit DesktopWindow(std::shared_ptr<State> state);
    ui::Runtime& runtime();

    std::shared_ptr<State> state_;
};

// The directory of the running executable.
std::expected<std::filesystem::path, std::string> program_directory();

} // namespace storvane::desktop
