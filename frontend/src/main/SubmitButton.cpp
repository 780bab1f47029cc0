#include "main/SubmitButton.h"

namespace storvane::main {

ui::Node SubmitButton(SubmitButtonProps const& props) {
    // No type: inside a form it submits the form.
    return ui::el("button")
        .cls("w-full rounded-xl bg-moss px-4 py-3.5 font-medium text-white shadow-sm transition "
             "hover:bg-emerald-900 disabled:opacity-60")
        .flag("disabled", props.busy)(props.busy ? std::string("Please wait…") : props.label);
}

} // namespace storvane::main
