#include "workspace/EditDrawer.h"

#include "workspace/ModalDialog.h"

namespace storvane::workspace {

ui::Node edit_drawer(ui::Element backdrop, ui::Element panel, std::string label, ui::Node form,
                     ui::Callback<void()> const& close) {
    return modal_dialog(std::move(backdrop),
                        std::move(panel).attr("aria-label", std::move(label))(std::move(form)),
                        DialogClose([close] { close(); }), Backdrop::stays);
}

ui::Element table_row(bool edited) {
    if (!edited) return ui::el("tr").cls("border-t border-stone-100");
    return ui::el("tr").cls("border-t border-stone-100 bg-emerald-50").attr("aria-current", "true");
}

} // namespace storvane::workspace
