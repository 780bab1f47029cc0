#pragma once

#include "ui/Node.h"

namespace storvane::supplier_workspace {

// The supplier's catalogue: the products of SupplierDomainContext as a
// table, and beside it the product form for a new or a chosen product.
// Runs one synchronisation pass each time it is shown.
ui::Node ProductsPage();

} // namespace storvane::supplier_workspace
