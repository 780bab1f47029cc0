#include "workspace/ModalDialog.h"

namespace storvane::workspace {

ui::Node modal_dialog(ui::Element backdrop, ui::Element panel, DialogClose const& close, Backdrop clicked) {
    panel.attr("role", "dialog").attr(ui::modal, "true").on(ui::EventType::cancel, close);
    if (clicked == Backdrop::closes) {
        panel.on_click(ui::stop_propagation);
        backdrop.on_click(close);
    }
    return std::move(backdrop)(std::move(panel));
}

} // namespace storvane::workspace
