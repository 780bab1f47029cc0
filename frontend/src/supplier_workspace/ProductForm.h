#pragma once

#include <optional>
#include <string>

#include "supplier_workspace/SupplierDomain.h"
#include "ui/Callback.h"
#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::supplier_workspace {

// A labelled, required plain-text input bound to a text signal; every
// keystroke writes the input's text into the signal as it stands.
struct FieldProps {
    std::string label;
    std::string placeholder;
    ui::Signal<std::string> value;
    friend bool operator==(FieldProps const&, FieldProps const&) = default;
};
ui::Node Field(FieldProps const& props);

// Adds a product (`product` none) or edits one. It checks the price, the
// inventory and the category itself, hands the command to the supplier
// action coroutine under an id kept for every retry of the same entries
// (edited entries are another command, with a new id), and calls
// `on_close` only when the service accepted it.
struct ProductFormProps {
    std::optional<SupplierProductProjection> product;
    ui::Callback<void()> on_close;
    friend bool operator==(ProductFormProps const&, ProductFormProps const&) = default;
};
ui::Node ProductForm(ProductFormProps const& props);

} // namespace storvane::supplier_workspace
