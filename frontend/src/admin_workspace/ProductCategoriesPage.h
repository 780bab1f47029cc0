#pragma once

#include <optional>

#include "domain/Product.h"
#include "ui/Callback.h"
#include "ui/Node.h"

namespace storvane::admin_workspace {

// Adds a category (`category` none) or edits one: name, description and,
// when editing, the active flag. Hands a Save to the category coroutine and
// calls `on_close` only when the service accepted it.
struct CategoryFormProps {
    std::optional<domain::ProductCategory> category;
    ui::Callback<void()> on_close;
    friend bool operator==(CategoryFormProps const&, CategoryFormProps const&) = default;
};
ui::Node CategoryForm(CategoryFormProps const& props);

// The category table of AdminCategoriesContext and, beside it, the form for
// a new or a chosen category. Runs one synchronisation pass when opened.
ui::Node ProductCategoriesPage();

} // namespace storvane::admin_workspace
