#include "mcp/UploadOrderParameters.h"

#include "json/Record.h"

namespace storvane::mcp {

json::Result<UploadOrderParameters> read_upload_order_parameters_from_json_value(JsonValue const& arguments) {
    // Only the nested records have an array form: the arguments are always
    // named.
    if (!arguments.is_object())
        return json::fail(json::invalid_type(arguments.tree().found(), "struct UploadOrderParameters"));
    return json::read_tree<UploadOrderParameters>(arguments.tree(), json::Tree::arguments);
}

} // namespace storvane::mcp
