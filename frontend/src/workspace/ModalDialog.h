#pragma once

#include <functional>
#include <utility>

#include "ui/Node.h"

// The frame every dialog of the workspaces shares: a backdrop over the page
// and a panel that holds the keyboard as the backdrop holds the mouse.
namespace storvane::workspace {

// How a dialog closes: `close` runs for Escape, for its backdrop and for
// its close controls, and is refused while `busy()` holds, that is while a
// command the dialog sends is on its way (closing the dialog would end the
// send's task, or hide its outcome). An empty `busy` is never busy.
class DialogClose {
  public:
    explicit DialogClose(std::function<void()> close, std::function<bool()> busy = {})
        : close_(std::move(close)), busy_(std::move(busy)) {}

    void operator()() const {
        if (!busy_ || !busy_()) close_();
    }

  private:
    std::function<void()> close_;
    std::function<bool()> busy_;
};

// Whether a click on the backdrop closes the dialog.
enum class Backdrop : bool { stays, closes };

// `panel` inside `backdrop`: the panel is marked as a modal dialog (the
// hosts move the focus into it and back, keep Tab inside it and turn Escape
// into its cancel event, which runs `close`); when `clicked` closes, the
// backdrop runs `close` on a click and the panel keeps its clicks from it.
//   modal_dialog(ui::el("div").cls("absolute inset-0 ..."), ui::el("section").cls("...")(...), close)
ui::Node modal_dialog(ui::Element backdrop, ui::Element panel, DialogClose const& close,
                      Backdrop clicked = Backdrop::closes);

} // namespace storvane::workspace
