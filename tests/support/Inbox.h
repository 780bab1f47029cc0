#pragma once

#include <expected>
#include <string>

#include "ServiceCore.h"

namespace storvane::test_support {

// Adds one raw VisibleMessage to the inbox under its "inbox_id"; a message
// with the same inbox id is replaced. Refuses text that is not a JSON
// object with an integer "inbox_id".
std::expected<void, std::string> store_message(ServiceData& data, std::string message_json);

// Adds or replaces one raw ProductCategory under its "id", with its
// "revision".
std::expected<void, std::string> store_category(ServiceData& data, std::string category_json);

} // namespace storvane::test_support
