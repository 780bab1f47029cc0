#pragma once

#include "ServiceCore.h"

#include <memory>

namespace storvane::test_support {

// The service's own endpoints, under /api/v3, plus /downloads/{name}.
void install_routes(std::shared_ptr<ServiceCore> const& core);

} // namespace storvane::test_support
