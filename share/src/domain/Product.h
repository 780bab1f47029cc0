/*
 * Plain records with memberwise equality, each followed by the macro that lists its members for
 * the JSON layer, so a new member has to be added in both places. ProductCategory nests a
 * ProductCategoryDefinition, which keeps the descriptive text apart from the id and revision.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/Describe.h"

// Suppliers' products and the service's product categories.
namespace storvane::domain {

// A product's description is optional, unlike a category's.
struct SupplierProductDefinition {
    std::int64_t category_id = 0;
    std::string name;
    std::string sku;
    std::optional<std::string> description;
    // Read as a whole number: 1999 is taken, while 19.99 and even 1999.0 are refused as floating
    // point.
    std::int64_t unit_price_minor = 0;
    std::int64_t stock_quantity = 0;
    bool active = false;

    friend bool operator==(SupplierProductDefinition const&, SupplierProductDefinition const&) = default;
};
STORVANE_JSON_RECORD(SupplierProductDefinition, category_id, name, sku, description, unit_price_minor,
                     stock_quantity, active)

struct ProductCategoryDefinition {
    std::string name;
    std::string description;

    friend bool operator==(ProductCategoryDefinition const&, ProductCategoryDefinition const&) = default;
};
STORVANE_JSON_RECORD(ProductCategoryDefinition, name, description)

struct ProductCategory {
    std::int64_t id = 0;
    ProductCategoryDefinition definition;
    bool active = false;
    std::int64_t revision = 0;

    // The revision counts too: copies of one category at different revisions are unequal.
    friend bool operator==(ProductCategory const&, ProductCategory const&) = default;
};
STORVANE_JSON_RECORD(ProductCategory, id, definition, active, revision)

} // namespace storvane::domain
