/*
 * Pins the JSON Schema of the order upload parameters in two ways. One test parses the expected
 * document, adds the dialect member and compares the result as a value with what
 * upload_order_parameters_type_schema() returns. The other writes that schema out as text, parses
 * the text back and walks it recursively to check key order, then matches a few literal fragments.
 * A deliberate change to the schema has to be made in the expected document too.
 */
#include "mcp/InputSchema.h"

#include <gtest/gtest.h>

#include "json/Value.h"

using namespace storvane;
using namespace storvane::mcp;

namespace {

// The document as agents are promised it.
constexpr std::string_view published = R"({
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
      "required": ["external_order_id", "placed_at", "ship_to", "lines", "shipping_minor", "tax_minor", "discount_minor", "total_minor"],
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
  "properties": {
    "definition": {"$ref": "#/$defs/MerchantOrderDefinition", "description": "Complete authoritative order data. Monetary values are integer US cents."},
    "message_id": {"description": "A UUID used to make retries idempotent. Reuse it when retrying the same upload.", "type": "string"},
    "store_id": {"description": "The active Storvane store receiving this order.", "format": "int64", "type": "integer"}
  },
  "required": ["store_id", "message_id", "definition"],
  "type": "object"
})";

// Every object of `value`, found in document order, with its keys.
void check_key_order(json::Value const& value, std::string const& where) {
    // An array's own order is not checked: "required" runs store_id, message_id, definition, which
    // is unsorted. Its items are still visited for objects inside them, with "[]" added to the
    // path.
    if (value.kind() == json::Value::Kind::array) {
        for (auto const& item : value.as_array())
            check_key_order(item, where + "[]");
        return;
    }
    if (value.kind() != json::Value::Kind::object) return;
    std::string previous;
    // Needed because `previous` starts empty: an empty first key is not less than it and would
    // fail.
    bool first = true;
    for (auto const& [key, item] : value.as_object()) {
        // Strictly less, so a repeated key fails as well as a misplaced one. std::string compares
        // chars as unsigned bytes: '$' (0x24) sorts before 'p' (0x70), which puts "$schema" ahead
        // of "properties".
        EXPECT_TRUE(first || previous < key) << where << ": " << key << " after " << previous;
        previous = key;
        first = false;
        check_key_order(item, where + "/" + key);
    }
}

} // namespace

TEST(InputSchemaTest, TheDocumentIsThePublishedOneWithItsDialect) {
    auto const& schema = upload_order_parameters_type_schema();
    auto expected = json::parse_value(published);
    ASSERT_TRUE(expected);
    // Appended last, although the emitted text has "$schema" between "$defs" and "properties". The
    // comparison below therefore can't depend on where this member stands; the next test covers
    // order.
    expected->as_object().emplace_back(
        "$schema", json::Value(std::string("https://json-schema.org/draft/2020-12/schema")));
    EXPECT_EQ(schema, JsonValue(std::move(*expected)));
    // Compares addresses: repeated calls must return a reference to one object, not build a new
    // one each time.
    EXPECT_EQ(&schema, &upload_order_parameters_type_schema());
}

TEST(InputSchemaTest, TheEmittedTextListsEveryObjectsMembersInByteOrder) {
    std::string emitted;
    json::write_value(emitted, upload_order_parameters_type_schema().tree());
    // Read back in document order, repeated keys kept: the text itself is
    // checked, not a sorted copy of it.
    auto const read_back = json::parse_value(emitted);
    ASSERT_TRUE(read_back);
    check_key_order(*read_back, "");
    EXPECT_TRUE(emitted.starts_with(R"({"$defs":{"MerchantOrderDefinition":)")) << emitted;
    // The leading brace closes "$defs" and the trailing one opens "properties", so this fixes both
    // neighbours of "$schema" at the top level.
    EXPECT_NE(emitted.find(R"(},"$schema":"https://json-schema.org/draft/2020-12/schema","properties":{)"),
              std::string::npos);
    EXPECT_TRUE(emitted.ends_with(R"("required":["store_id","message_id","definition"],"type":"object"})"));
}
