/*
 * Supplies the JSON Schema for the arguments of upload_order as one shared, read-only value. The
 * schema is a string literal, which the accessor has parsed on its first call; later calls return
 * a reference to the same value. A text that fails to parse, or whose top level is not an object,
 * ends the process, so callers have no error to handle. The compiler sees only a string, so a slip
 * in the JSON shows up at run time, on that first call.
 */
#include "mcp/InputSchema.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace storvane::mcp {

namespace {

// Held as a document rather than generated from the records: the bounds and
// descriptions are published text, and nothing else reads them.
constexpr std::string_view schema_text = R"({
  "$defs": {
    "MerchantOrderDefinition": {
      "properties": {
        "buyer_email": {"format": "email", "maxLength": 254, "type": ["string", "null"]},
        "discount_minor": {"format": "int64", "minimum": 0, "type": "integer"},
        "external_order_id": {"maxLength": 128, "minLength": 1, "type": "string"},
        "lines": {"items": {"$ref": "#/$defs/MerchantOrderLine"}, "maxItems": 200, "minItems": 1, "type": "array"},
        "note": {"maxLength": 1000, "type": ["string", "null"]},
        "placed_at": {"format": "date-time", "type": "string"},
        "ship_to": {"$ref": "#/$defs/OrderShippingAddress"},
        "shipping_minor": {"format": "int64", "minimum": 0, "type": "integer"},
        "tax_minor": {"format": "int64", "minimum": 0, "type": "integer"},
        "total_minor": {"format": "int64", "minimum": 0, "type": "integer"}
      },
      "required": ["external_order_id", "placed_at", "ship_to", "lines", "shipping_minor", "tax_minor",
                   "discount_minor", "total_minor"],
      "type": "object"
    },
    "MerchantOrderLine": {
      "properties": {
        "name": {"maxLength": 200, "minLength": 1, "type": "string"},
        "quantity": {"format": "int64", "minimum": 1, "type": "integer"},
        "sku": {"maxLength": 80, "minLength": 1, "type": "string"},
        "unit_price_minor": {"format": "int64", "minimum": 0, "type": "integer"}
      },
      "required": ["sku", "name", "quantity", "unit_price_minor"],
      "type": "object"
    },
    "OrderShippingAddress": {
      "properties": {
        "city": {"maxLength": 100, "minLength": 1, "type": "string"},
        "country_code": {"maxLength": 2, "minLength": 2, "type": "string"},
        "line1": {"maxLength": 200, "minLength": 1, "type": "string"},
        "line2": {"maxLength": 200, "type": ["string", "null"]},
        "postal_code": {"maxLength": 20, "minLength": 1, "type": "string"},
        "recipient_name": {"maxLength": 100, "minLength": 1, "type": "string"},
        "state_or_region": {"maxLength": 100, "minLength": 1, "type": "string"}
      },
      "required": ["recipient_name", "line1", "city", "state_or_region", "postal_code", "country_code"],
      "type": "object"
    }
  },
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "properties": {
    "definition": {"$ref": "#/$defs/MerchantOrderDefinition",
                   "description": "Complete authoritative order data. Monetary values are integer US cents."},
    "message_id": {"description": "A UUID used to make retries idempotent. Reuse it when retrying the same upload.",
                   "type": "string"},
    "store_id": {"description": "The active Storvane store receiving this order.", "format": "int64",
                 "type": "integer"}
  },
  "required": ["store_id", "message_id", "definition"],
  "type": "object"
})";

// Checks only that the text parses and that its top level is an object. A "$ref" to a name absent
// from "$defs", or a "required" entry with no matching property, would pass here, so keep those in
// step by hand when editing the text.
JsonValue build() {
    auto schema = parse_json_value(schema_text);
    // A tool's input schema must be an object; the text above is one, so
    // anything else is a broken build.
    if (!schema || !schema->is_object()) {
        // Printed first because abort does not return, and the plain JsonValue return type leaves
        // no way to report the reason to the caller.
        std::fputs("the upload_order input schema is not a JSON object\n", stderr);
        std::abort();
    }
    // The explicit move is needed because *schema is not a local variable's name: without it the
    // document would be copied.
    return std::move(*schema);
}

} // namespace

JsonValue const& upload_order_parameters_type_schema() {
    // Initialization of a local static is thread-safe: callers arriving during the first call wait
    // for build() to finish, then share its result.
    static JsonValue const schema = build();
    return schema;
}

} // namespace storvane::mcp
