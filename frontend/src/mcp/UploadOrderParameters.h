#pragma once

#include <cstdint>
#include <string>

#include "domain/Order.h"
#include "json/Describe.h"
#include "json/JsonReadError.h"
#include "mcp/JsonValue.h"

namespace storvane::mcp {

// The arguments of the tool upload_order. The message id stays text here:
// the tool itself decides whether it is a UUID.
struct UploadOrderParameters {
    std::int64_t store_id = 0;
    std::string message_id;
    domain::MerchantOrderDefinition definition;

    friend bool operator==(UploadOrderParameters const&, UploadOrderParameters const&) = default;
};
STORVANE_JSON_RECORD(UploadOrderParameters, store_id, message_id, definition)

// Reads the call's arguments object by its keys; the nested records also
// take their array form. Checks the presence and the kind of every value,
// none of the bounds that the input schema publishes. The error is the
// reader's text alone, without a position.
json::Result<UploadOrderParameters> read_upload_order_parameters_from_json_value(JsonValue const& arguments);

} // namespace storvane::mcp
