#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceTypes.h"

namespace storvane::test_support {

// Routes by method and path pattern; a "{}" segment matches any one
// segment and hands its value to the handler. Later routes win, so a test
// can replace a built-in one.
class RouteTable {
  public:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Access access = Access::bearer;
        Handler handler;
    };

    void add(std::string method, std::string_view pattern, Access access, Handler handler);

    struct Match {
        Route const* route = nullptr;
        std::vector<std::string> params;
        bool path_known = false; // some route has the path, for another method
    };
    Match find(std::string_view method, std::string_view path) const;

  private:
    std::vector<Route> routes_;
};

} // namespace storvane::test_support
