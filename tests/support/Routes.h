#pragma once

#include <memory>

#include "ServiceCore.h"

namespace storvane::test_support {

// The service's own endpoints, under /api/v3, plus /downloads/{name}.
void install_routes(std::shared_ptr<ServiceCore> const& core);

} // namespace storvane::test_support
