#include "main/Field.h"

#include "ui/Event.h"

namespace storvane::main {

ui::Node Field(FieldProps const& props) {
    return ui::el("div")(
        ui::el("label").cls("mb-2 block text-sm font-medium")(props.label),
        ui::el("input")
            .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 outline-none "
                 "transition focus:border-moss focus:ring-2 focus:ring-moss/10")
            .attr("type", props.input_type)
            .value(props.value.get())
            .attr("placeholder", props.placeholder)
            .flag("required")
            .on_input([value = props.value](ui::Event const& event) { value.set(event.value); }));
}

} // namespace storvane::main
