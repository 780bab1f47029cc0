#pragma once

#include <ostream>

#include "database/ProjectionTopic.h"

namespace storvane::database {

// GoogleTest prints a set of topics as { 2 3 }.
inline void PrintTo(ProjectionTopicSet topics, std::ostream* out) {
    *out << '{';
    for (auto topic : topics.to_list())
        *out << ' ' << static_cast<int>(topic);
    *out << " }";
}

} // namespace storvane::database
