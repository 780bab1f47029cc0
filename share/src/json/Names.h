#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/Cursor.h"
#include "json/Value.h"

namespace storvane::json {

// "BillCreated" -> "bill_created", "FixedServiceFee" -> "fixed_service_fee".
std::string snake_case(std::string_view upper_camel);

// The wire names of a type's variants in declaration order, and a fast
// look-up from a name to its position.
class NameTable {
  public:
    explicit NameTable(std::vector<std::string> names);
    // The look-up holds views of the names: moving keeps them valid, copying
    // would not.
    NameTable(NameTable&&) = default;
    NameTable& operator=(NameTable&&) = default;
    NameTable(NameTable const&) = delete;
    NameTable& operator=(NameTable const&) = delete;

    std::size_t size() const { return names_.size(); }
    std::string_view operator[](std::size_t k) const { return names_[k]; }
    std::span<std::string_view const> views() const { return views_; }

    // The position of a name, or the unknown-variant error.
    Result<std::size_t> find(std::string_view name) const;

  private:
    std::vector<std::string> names_;
    std::vector<std::string_view> views_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

// A variant named on JSON text by its string ("merchant") or by a one-entry
// object whose value is null ({"merchant": null}). Other values give
// "expected value".
Result<std::size_t> read_name(Cursor& c, NameTable const& names);

// A variant named on JSON text by a string only ("variant identifier").
Result<std::size_t> read_variant_identifier(Cursor& c, NameTable const& names);

// A variant named in a tree by a string, or by a one-entry object whose value
// is null or an empty object.
Result<std::size_t> read_name(Value const& v, NameTable const& names);

// A variant named in a tree by a string or by its position counted from 0.
Result<std::size_t> read_variant_identifier(Value const& v, NameTable const& names);

} // namespace storvane::json
